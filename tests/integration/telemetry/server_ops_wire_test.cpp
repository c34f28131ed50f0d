// The server, device, event and log-report operations on the wire: what
// each one sends and how it reads the answer, against the test server.

#include "api/ombla_api.h"
#include "integration/api/server_client_kit.h"

#include <gtest/gtest.h>

#include <functional>

namespace ombla::test {
namespace {

// Runs a table of API calls against one test server and checks both ends of each: the request the
// server recorded and the outcome the client got. cases() builds the rows. A row's act starts the
// operation on a ServerClientKit and turns its typed result into Json through asJson, done or
// heartbeatJson, so one loop can compare them all. EachOperation resets the server, installs the
// row's rule if it has one, runs act, then reads the record back. Rows without a fixed value make
// their outcome checks, if they have some, in more.
struct WireCase
{
    const char* name;
    Json rule; // the answer the server gives, or null for its own
    // Returns only once the operation has settled. The scheduler is passed in so that a row can
    // move virtual time itself, as the time-out row does.
    std::function<Outcome<Json>(ServerClientKit&, VirtualScheduler&)> act;
    const char* method;
    // Also the filter for the recorded requests, of which exactly one must match.
    const char* path;
    Json body;                 // the JSON body the server must receive; null: none
    // When set, the operation must also have ended without an error; nullopt makes the loop skip
    // both checks.
    std::optional<Json> value; // what the operation completes with
    std::function<void(const Json& recorded, const Outcome<Json>&)> more;
};

// Callers name T explicitly: it cannot be deduced from a lambda passed as a std::function. An
// outcome without a value keeps its error and never reaches conv.
template <typename T> Outcome<Json> asJson(Outcome<T> o, std::function<Json(const T&)> conv)
{
    Outcome<Json> out;
    out.error = std::move(o.error);
    if (o.value)
        out.value = conv(*o.value);
    return out;
}

// The value is a constant, so for these operations only the error tells success from failure.
Outcome<Json> done(Outcome<bool> o)
{
    return asJson<bool>(std::move(o), [](const bool&) { return Json("done"); });
}

// Gives a task without a result a value, so that its outcome can go through done like the others.
// The task is taken by value and so lives in this coroutine's frame until it ends.
QCoro::Task<bool> finished(QCoro::Task<void> task)
{
    // A failed task throws here, before the co_return, so the failure travels on as the error
    // instead of becoming true.
    co_await std::move(task);
    co_return true;
}

// Rebuilds only the three lists from the parsed model. What the parser dropped is therefore
// missing from the result, and server_time is not compared.
Json heartbeatJson(const models::HeartbeatResponse& r)
{
    Json push = Json::array();
    for (const auto& p : r.pushQueue)
        push.push_back(Json{{"id", p.id}, {"media_file_id", p.mediaFileId}});
    Json autoQ = Json::array();
    for (const auto& a : r.autoQueue)
        autoQ.push_back(Json{{"schedule_id", a.scheduleId}, {"media_file_id", a.mediaFileId}});
    Json passes = Json::array();
    for (const auto& t : r.tripPasses)
        passes.push_back(t);
    return Json{{"push_queue", push}, {"auto_queue", autoQ}, {"trip_passes", passes}};
}

// Serves as both the argument and the expected body of the heartbeat row. The nulls are written
// out because a key left out of the request would change the compared text.
const Json kStatus = Json::parse(R"({"app_version":"1.4.0","os_version":"Debian 12",
    "free_disk_bytes":null,"total_disk_bytes":null,"download_dir":"/v","latency_ms":7,
    "avg_throughput_bps":0,"now_playing":null})");

std::vector<WireCase> cases()
{
    return {
        {"health hands back the answer map", Json(),
         [](auto& kit, auto&) { return outcomeOf(kit.api->health()); }, "GET", "/api/health",
         Json(), std::nullopt,
         [](const Json&, const Outcome<Json>& o) {
             ASSERT_TRUE(o.value);
             EXPECT_EQ((*o.value)["version"], "1.4.0");
         }},
        {"health that is not an object reads as an empty map",
         Json{{"path", "/api/health"}, {"status", 200}, {"body", Json::array({1, 2})}},
         [](auto& kit, auto&) { return outcomeOf(kit.api->health()); },
         "GET",
         "/api/health",
         Json(),
         Json::object(),
         {}},
        {"ping times the health check and ignores a body that is not JSON",
         Json{{"path", "/api/health"}, {"status", 200}, {"text", "<html>fine</html>"}},
         [](auto& kit, auto&) {
             // The measured time differs from run to run, so it is reduced to whether it is
             // non-negative.
             return asJson<qint64>(outcomeOf(kit.api->ping()),
                                   [](const qint64& ms) { return Json(ms >= 0); });
         },
         "GET",
         "/api/health",
         Json(),
         Json(true),
         {}},
        {"ping fails on its own 10 s limit, well inside the client's 30 s",
         Json{{"path", "/api/health"}, {"hold", true}},
         [](auto& kit, VirtualScheduler& clock) {
             // Holds the call open while the row moves the clock; outcomeOf would have nothing to
             // wait for, as the server holds its answer.
             Pending<qint64> p(kit.api->ping());
             kit.server.waitForRequest(QStringLiteral("/api/health"));
             drainEvents();
             // 9,999 ms must leave the call pending, and the 1 ms that follows brings it to
             // exactly 10,000.
             clock.advance(9'999);
             drainEvents();
             EXPECT_FALSE(p.done) << "failed before its time-out";
             clock.advance(1);
             return asJson<qint64>(settle(p), [](const qint64& ms) { return Json(ms); });
         },
         "GET", "/api/health", Json(), std::nullopt,
         [](const Json&, const Outcome<Json>& o) {
             ASSERT_TRUE(o.error);
             EXPECT_EQ(o.error->code(), "network");
             // No answer ever came, so the error carries no HTTP status.
             EXPECT_FALSE(o.error->status().has_value());
         }},
        {"heartbeat sends the status unchanged, null now_playing included",
         Json{{"path", "/api/devices/me/heartbeat"},
              {"status", 200},
              {"body", Json::parse(R"({"server_time":"2026-01-01T00:00:00.000Z",
                  "push_queue":[{"id":5,"media_file_id":50},"junk"],
                  "auto_queue":[{"schedule_id":3,"media_file_id":31}],
                  "trip_passes":[{"trip_id":9,"token":"p"}]})")}},
         [](auto& kit, auto&) {
             // The string "junk" in push_queue is not an object and must be skipped without losing
             // its neighbour: the expected list still has id 5.
             return asJson<models::HeartbeatResponse>(outcomeOf(kit.api->heartbeat(kStatus)),
                                                      heartbeatJson);
         },
         "POST",
         "/api/devices/me/heartbeat",
         kStatus,
         Json::parse(R"({"push_queue":[{"id":5,"media_file_id":50}],
             "auto_queue":[{"schedule_id":3,"media_file_id":31}],
             "trip_passes":[{"trip_id":9,"token":"p"}]})"),
         {}},
        {"ackPush sends the ids as integers",
         Json(),
         [](auto& kit, auto&) {
             return done(outcomeOf(finished(kit.api->ackPush({4, 12}))));
         },
         "POST",
         "/api/devices/me/push-queue/ack",
         Json{{"ids", {4, 12}}},
         Json("done"),
         {}},
        {"ackPush with no ids sends an empty array",
         Json(),
         [](auto& kit, auto&) { return done(outcomeOf(finished(kit.api->ackPush({})))); },
         "POST",
         "/api/devices/me/push-queue/ack",
         Json{{"ids", Json::array()}},
         Json("done"),
         {}},
        {"putDownloads sends the rows under downloads",
         Json(),
         [](auto& kit, auto&) {
             // completed_at is null on purpose: it must arrive as null, not be left out.
             std::vector<Json> rows{
                 Json{{"id", "a"}, {"media_file_id", 7}, {"completed_at", nullptr}}};
             return done(outcomeOf(finished(kit.api->putDownloads(rows))));
         },
         "PUT",
         "/api/devices/me/downloads",
         Json{{"downloads", {Json{{"id", "a"}, {"media_file_id", 7}, {"completed_at", nullptr}}}}},
         Json("done"),
         {}},
        {"postEvents sends the stored events as they are",
         Json(),
         [](auto& kit, auto&) {
             std::vector<Json> events{Json{{"type", "app_started"},
                                           {"at", "2026-01-01T00:00:00.000Z"},
                                           {"payload", Json::object()}}};
             return done(outcomeOf(finished(kit.api->postEvents(events))));
         },
         "POST",
         "/api/events",
         Json{{"events",
               {Json{{"type", "app_started"},
                     {"at", "2026-01-01T00:00:00.000Z"},
                     {"payload", Json::object()}}}}},
         Json("done"),
         {}},
        {"postEvents fails with the server's status",
         Json{{"path", "/api/events"}, {"status", 422}, {"body", {{"error", "bad_event"}}}},
         [](auto& kit, auto&) {
             return done(outcomeOf(finished(kit.api->postEvents({Json::object()}))));
         },
         "POST", "/api/events", Json{{"events", {Json::object()}}}, std::nullopt,
         [](const Json&, const Outcome<Json>& o) {
             ASSERT_TRUE(o.error);
             EXPECT_EQ(o.error->status(), 422);
         }},
        {"sendLogReport sends the file part with its type and the trimmed note", Json(),
         [](auto& kit, auto&) {
             return outcomeOf(kit.api->sendLogReport("zipbytes", QStringLiteral("logs.zip"),
                                                     QStringLiteral("  it froze \n")));
         },
         "POST", "/api/logs/reports", Json(), std::nullopt,
         [](const Json& rec, const Outcome<Json>& o) {
             ASSERT_TRUE(o.value);
             EXPECT_TRUE((*o.value).contains("id"));
             const Json& parts = rec["multipart"];
             // An ASSERT, because the lines below index both parts.
             ASSERT_EQ(parts.size(), 2u);
             EXPECT_EQ(parts[0]["name"], "file");
             EXPECT_EQ(parts[0]["filename"], "logs.zip");
             EXPECT_EQ(parts[0]["content_type"], "application/zip");
             // The length of "zipbytes".
             EXPECT_EQ(parts[0]["size"], 8);
             EXPECT_EQ(parts[1]["name"], "note");
             EXPECT_EQ(parts[1]["value"], "it froze");
         }},
        {"sendLogReport leaves out a note of spaces; unknown types are octet-stream", Json(),
         [](auto& kit, auto&) {
             return outcomeOf(kit.api->sendLogReport("x", QStringLiteral("report.omblalog"),
                                                     QStringLiteral("   ")));
         },
         "POST", "/api/logs/reports", Json(), std::nullopt,
         [](const Json& rec, const Outcome<Json>&) {
             const Json& parts = rec["multipart"];
             // The note of three spaces trims to nothing, so only the file part remains.
             ASSERT_EQ(parts.size(), 1u);
             EXPECT_EQ(parts[0]["content_type"], "application/octet-stream");
         }},
    };
}

// A failed ASSERT in the loop body ends the whole test, so later rows do not run; one inside act
// or more leaves only that lambda.
TEST(ServerOpsWire, EachOperation)
{
    // Shared by all rows, so virtual time moved by one row stays moved for the next.
    ScopedVirtualScheduler clock;
    TestServer server;
    for (const WireCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // Must come before next(), which sets up this row's answer. Several rows call /api/health,
        // and the count of one below needs a record without the earlier rows' requests.
        server.reset();
        if (!c.rule.is_null())
            server.next(c.rule);
        ServerClientKit kit(server);
        const Outcome<Json> o = c.act(kit, *clock);
        if (c.value) {
            ASSERT_FALSE(o.error) << o.error->toString().toStdString();
            ASSERT_TRUE(o.value);
            EXPECT_EQ(*o.value, *c.value);
        }
        const Json recorded = server.requests(QString::fromLatin1(c.path));
        // Fails on a missing request and on a repeated one, also for rows whose operation ends in
        // an error.
        ASSERT_EQ(recorded.size(), 1u);
        const Json& rec = recorded[0];
        EXPECT_EQ(rec["method"], c.method);
        EXPECT_EQ(rec["query"], "");
        if (!c.body.is_null()) {
            // Compares text, not values: as Json, 4 and 4.0 are equal, but they dump differently,
            // so this holds the ids to integers.
            EXPECT_EQ(rec["json"].dump(), c.body.dump());
        }
        if (c.more)
            c.more(rec, o);
    }
}

} // namespace
} // namespace ombla::test
