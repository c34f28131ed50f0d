// The trips client against the test server's trips world: what every
// operation sends and makes of the answer, over-quota refusals by code,
// strict single-record answers, and the entries that refetch on a "trip"
// live event. The client is the home client, so it ignores the trip route.

#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "api/connection_policy.h"
#include "integration/live/live_kit.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"
#include "support/wait_until.h"
#include "travel/trips_entries.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Builds the path by plain joining, so OMBLA_SOURCE_DIR has to be set in the test's environment:
// without it the variable reads as empty and the path starts at "/tests/server/fixtures/".
QString fixture(const char* name)
{
    return qEnvironmentVariable("OMBLA_SOURCE_DIR") + QStringLiteral("/tests/server/fixtures/") +
           QString::fromLatin1(name);
}

QStringList tripsWorld()
{
    return {QStringLiteral("--fixture"), fixture("trips.json")};
}

// A registry wired as the app's for the trip entries: the saved server, a
// signed-in olive, and maybe a trip route to somewhere that is not the server.
struct TripsKit
{
    // The defaults give user 1, olive, with "satellite.v1" among the capabilities. A caller that
    // passes another userId passes the matching username too, because the boot token is built from
    // the name ("tok-olive", "tok-ada").
    explicit TripsKit(TestServer& server, std::optional<TripRoute> route = std::nullopt,
                      Json caps = Json::array({"satellite.v1"}), qint64 userId = 1,
                      const char* username = "olive")
    {
        AppPrefs prefs;
        prefs.serverUrl = server.baseUrl();
        // The signed-in user as the last start saw it, with the server's capabilities.
        prefs.cachedUser = Json{{"id", userId}, {"username", username}, {"capabilities", caps}};
        DeviceInfo device;
        device.appVersion = QStringLiteral("1.4.0");
        device.platform = QStringLiteral("linux");
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(prefsProvider, prefs),
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())),
            reg::overrideValue(
                bootTokenProvider,
                std::optional<QString>(QStringLiteral("tok-") + QString::fromLatin1(username))),
            reg::overrideValue(tripRouteProvider, route),
        });
    }
    // Hands out a reference and no ownership, so use it only while the kit lives.
    TripsApi& api() { return *registry->read(tripsApiProvider); }
    std::unique_ptr<reg::Registry> registry;
};

// Boils a trip down to the fields the tables compare. Items are only counted, and dates, quotas
// and percentages are left out, so a change to those has to be checked through the request body
// instead. A trip without a box shows null.
Json show(const models::Trip& t)
{
    Json members = Json::array();
    for (const auto& m : t.members)
        members.push_back(Json{{"id", m.user.id}, {"status", json::str(m.status)}});
    return Json{{"trip", t.id},
                {"name", json::str(t.name)},
                {"state", json::str(models::wireName(t.state))},
                {"me", json::str(t.me.status)},
                {"box", t.box ? Json(t.box->id) : Json(nullptr)},
                {"members", members},
                {"items", t.items.size()}};
}
Json show(const models::PairedBox& b)
{
    return Json{{"box", b.id}, {"name", json::str(b.name)}};
}
// Needs the show() overloads above it: the call inside is resolved from what is declared before
// the template plus the namespace of the element type, and these overloads are not in the models'
// namespace. A new element type therefore gets its overload above this line.
template <typename T> Json show(const QList<T>& list)
{
    // Starts as an array so that an empty list dumps as [] and not as null.
    Json out = Json::array();
    for (const auto& v : list)
        out.push_back(show(v));
    return out;
}

// Takes the task by value, which moves it into this coroutine's frame; callers pass temporaries,
// and a reference would dangle once the coroutine suspends. Errors are not caught here, so they
// reach outcome().
template <typename T> QCoro::Task<Json> shown(QCoro::Task<T> task)
{
    T v = co_await std::move(task);
    co_return show(v);
}
// Gives operations without an answer a null result, so that they fit the same table; a row that
// expects nullptr thus says that the call finished without throwing.
QCoro::Task<Json> done(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return Json(nullptr);
}
// For an answer where only the shape is compared: the names of the top-level members in the order
// they come, without their values.
QCoro::Task<Json> keysOf(QCoro::Task<Json> task)
{
    // The answer is kept in a local because items() only refers to it and the loop needs it alive.
    const Json v = co_await std::move(task);
    Json keys = Json::array();
    for (const auto& [k, _] : v.items())
        keys.push_back(k);
    co_return keys;
}

// Turns a refusal into a plain value, so a row can expect an error just as it expects a record.
// Exceptions of other types pass through to the test.
QCoro::Task<Json> outcome(QCoro::Task<Json> task)
{
    try {
        Json v = co_await std::move(task);
        co_return v;
    } catch (const OverQuota& e) {
        // This handler stays ahead of the one for ApiException: handlers are tried in order, and
        // the other would take an OverQuota that is an ApiException too. A status of 0 would mean
        // that none was set, and a null "smaller" that no smaller file was offered.
        co_return Json{{"over_quota", e.status().value_or(0)},
                       {"needed", e.neededBytes()},
                       {"left", e.leftBytes()},
                       {"smaller", e.smaller() ? Json(e.smaller()->mediaFileId) : Json(nullptr)}};
    } catch (const ApiException& e) {
        // A null status marks an error that carries no HTTP status, which keeps it apart from a
        // refusal by the server.
        co_return Json{{"error", json::str(e.code())},
                       {"status", e.status() ? Json(*e.status()) : Json(nullptr)},
                       {"message", json::str(e.message())}};
    }
}

struct Row
{
    const char* name;
    std::function<QCoro::Task<Json>(TripsApi&)> call;
    Json sent; // method, path, query (raw), and body (absent: none sent)
    Json result;
    // Holds just the answer; checkRow() fills in the path and method from "sent", so the two can't
    // drift apart.
    Json rule = nullptr; // a scripted answer instead of the world's
};

Json req(const char* method, const char* path, std::optional<Json> body = std::nullopt,
         const char* query = "")
{
    Json r{{"method", method}, {"path", path}, {"query", query}};
    // Without a body the key is left out altogether, since checkRow() takes its absence to mean
    // that the request must have had no body.
    if (body)
        r["body"] = *body;
    return r;
}

// Trip 3 of the fixture as show() prints it, with the defaults for what most rows leave unchanged.
// "me" and "members" are separate arguments, so a row that changes olive's answer has to give
// both, as "respond decline" does. The keys stand in the same order as in show(), because the
// texts are compared.
Json coast(const char* me, Json members, int items, const char* state = "planning", Json box = 7,
           const char* name = "Coast")
{
    return Json{{"trip", 3},  {"name", name},       {"state", state}, {"me", me},
                {"box", box}, {"members", members}, {"items", items}};
}
const Json kCoastMembers =
    Json::array({{{"id", 1}, {"status", "accepted"}}, {{"id", 2}, {"status", "invited"}}});

// Each row is judged against the untouched fixture, so rows don't build on one another and may be
// reordered. Coast starts with one item, for example: "addItem" expects 2 and "removeItem" expects
// 0, whichever runs first.
std::vector<Row> rows()
{
    using models::Trip;
    return {
        {"trips", [](TripsApi& a) { return shown(a.trips()); }, req("GET", "/api/trips"),
         Json::array({coast("accepted", kCoastMembers, 1),
                      {{"trip", 4},
                       {"name", "Old trip"},
                       {"state", "done"},
                       {"me", "accepted"},
                       {"box", nullptr},
                       {"members", {{{"id", 1}, {"status", "accepted"}}}},
                       {"items", 0}},
                      {{"trip", 5},
                       {"name", "Ada's trip"},
                       {"state", "away"},
                       {"me", "invited"},
                       {"box", nullptr},
                       {"members",
                        {{{"id", 2}, {"status", "accepted"}}, {{"id", 1}, {"status", "invited"}}}},
                       {"items", 0}}})},
        {"trip", [](TripsApi& a) { return shown(a.trip(3)); }, req("GET", "/api/trips/3"),
         coast("accepted", kCoastMembers, 1)},
        {"createTrip",
         [](TripsApi& a) {
             // Only user 3 is named in member_ids, yet the result has two members: the server adds
             // olive, who creates the trip, as already accepted.
             return shown(a.createTrip(Json{{"name", "Lakes"},
                                            {"starts_on", "2026-08-01"},
                                            {"ends_on", "2026-08-03"},
                                            {"box_id", 7},
                                            {"member_ids", {3}}}));
         },
         req("POST", "/api/trips",
             Json{{"name", "Lakes"},
                  {"starts_on", "2026-08-01"},
                  {"ends_on", "2026-08-03"},
                  {"box_id", 7},
                  {"member_ids", {3}}}),
         {{"trip", 1001},
          {"name", "Lakes"},
          {"state", "planning"},
          {"me", "accepted"},
          {"box", 7},
          {"members", {{{"id", 1}, {"status", "accepted"}}, {{"id", 3}, {"status", "invited"}}}},
          {"items", 0}}},
        {"patchTrip settings",
         [](TripsApi& a) {
             // The answer shows just the new name and the missing box, which comes from no_box.
             // The dates, family_pct and standing_picks aren't part of show(), so the comparison
             // of the sent body is what covers them.
             return shown(a.patchTrip(3, Json{{"name", "Coast 2"},
                                              {"starts_on", "2026-07-02"},
                                              {"ends_on", "2026-07-09"},
                                              {"no_box", true},
                                              {"family_pct", 40},
                                              {"standing_picks", true}}));
         },
         req("PATCH", "/api/trips/3",
             Json{{"name", "Coast 2"},
                  {"starts_on", "2026-07-02"},
                  {"ends_on", "2026-07-09"},
                  {"no_box", true},
                  {"family_pct", 40},
                  {"standing_picks", true}}),
         coast("accepted", kCoastMembers, 1, "planning", nullptr, "Coast 2")},
        {"patchTrip quotas",
         [](TripsApi& a) {
             // The null for "1" has to go out as null and not be dropped, or the body comparison
             // fails. The keys are strings, as JSON object keys must be, and match the ids of
             // Coast's two members.
             return shown(a.patchTrip(3, Json{{"quotas", {{"2", 5000}, {"1", nullptr}}}}));
         },
         req("PATCH", "/api/trips/3", Json{{"quotas", {{"2", 5000}, {"1", nullptr}}}}),
         coast("accepted", kCoastMembers, 1)},
        {"deleteTrip", [](TripsApi& a) { return done(a.deleteTrip(3)); },
         req("DELETE", "/api/trips/3"), nullptr},
        {"respond accept",
         [](TripsApi& a) { return shown(a.respond(5, true)); },
         req("POST", "/api/trips/5/accept"),
         {{"trip", 5},
          {"name", "Ada's trip"},
          {"state", "away"},
          {"me", "accepted"},
          {"box", nullptr},
          {"members", {{{"id", 2}, {"status", "accepted"}}, {{"id", 1}, {"status", "accepted"}}}},
          {"items", 0}}},
        {"respond decline", [](TripsApi& a) { return shown(a.respond(3, false)); },
         req("POST", "/api/trips/3/decline"),
         coast("declined",
               {{{"id", 1}, {"status", "declined"}}, {{"id", 2}, {"status", "invited"}}}, 1)},
        {"invite",
         [](TripsApi& a) {
             // The new members are expected after the two existing ones and in the order of the
             // request, since the arrays are compared as text.
             return shown(a.invite(3, {3, 4}));
         },
         req("POST", "/api/trips/3/members", Json{{"user_ids", {3, 4}}}),
         coast("accepted",
               {{{"id", 1}, {"status", "accepted"}},
                {{"id", 2}, {"status", "invited"}},
                {{"id", 3}, {"status", "invited"}},
                {{"id", 4}, {"status", "invited"}}},
               1)},
        {"removeMember", [](TripsApi& a) { return done(a.removeMember(3, 2)); },
         req("DELETE", "/api/trips/3/members/2"), nullptr},
        {"addItem",
         [](TripsApi& a) {
             // One item in the fixture plus this one gives the 2 expected below.
             return shown(a.addItem(3, Json{{"media_file_id", 13}}));
         },
         req("POST", "/api/trips/3/items", Json{{"media_file_id", 13}}),
         coast("accepted", kCoastMembers, 2)},
        {"addItem over quota",
         [](TripsApi& a) {
             // The title needs 300000 bytes and 5000 are left, so it is refused. The smaller file
             // offered, 13, is the one the row above adds with success.
             return shown(a.addItem(3, Json{{"title_id", 2}, {"family", false}}));
         },
         req("POST", "/api/trips/3/items", Json{{"title_id", 2}, {"family", false}}),
         {{"over_quota", 409}, {"needed", 300000}, {"left", 5000}, {"smaller", 13}}},
        {"removeItem", [](TripsApi& a) { return shown(a.removeItem(3, 40)); },
         req("DELETE", "/api/trips/3/items/40"), coast("accepted", kCoastMembers, 0)},
        {"suggestions",
         [](TripsApi& a) -> QCoro::Task<Json> {
             // This lambda is itself a coroutine, so it captures nothing: captures would live in
             // the lambda object and not in the coroutine's frame. The reference to the client
             // stays valid because checkRow() runs the task to its end while the kit exists.
             const auto s = co_await a.suggestions(3);
             co_return Json{{"our_list", s.ourList.size()}, {"picked", s.ourList.at(0).picked}};
         },
         req("GET", "/api/trips/3/suggestions"),
         {{"our_list", 2}, {"picked", true}}},
        {"finish", [](TripsApi& a) { return shown(a.finish(3, true)); },
         req("POST", "/api/trips/3/finish", Json{{"keep", true}}),
         coast("accepted", kCoastMembers, 1, "done")},
        {"boxes", [](TripsApi& a) { return shown(a.boxes()); }, req("GET", "/api/admin/boxes"),
         Json::array({{{"box", 7}, {"name", "Blue Box"}}})},
        {"registerBox",
         [](TripsApi& a) {
             // The expected names run from "certificate" to "box", not alphabetically, so this row
             // also relies on the JSON type keeping members in the order they arrive.
             return keysOf(a.registerBox(
                 Json{{"name", "Green"}, {"box_pubkey", "pk"}, {"tls_spki", "pin="}}));
         },
         req("POST", "/api/admin/boxes",
             Json{{"name", "Green"}, {"box_pubkey", "pk"}, {"tls_spki", "pin="}}),
         Json::array({"certificate", "token", "home", "box"})},
        {"renameBox",
         [](TripsApi& a) { return shown(a.renameBox(7, QStringLiteral("Red"))); },
         req("PATCH", "/api/admin/boxes/7", Json{{"name", "Red"}}),
         {{"box", 7}, {"name", "Red"}}},
        {"updateBox", [](TripsApi& a) { return done(a.updateBox(7)); },
         req("POST", "/api/admin/boxes/7/update"), nullptr},
        {"unpairBox", [](TripsApi& a) { return done(a.unpairBox(7)); },
         req("DELETE", "/api/admin/boxes/7"), nullptr},
        {"unpairBox lost", [](TripsApi& a) { return done(a.unpairBox(7, true)); },
         req("DELETE", "/api/admin/boxes/7", std::nullopt, "lost=1"), nullptr},

        // Scripted answers.
        {"over_quota at 400 is still OverQuota",
         [](TripsApi& a) {
             // The answer names no smaller file, which has to read as none, and not as an error or
             // a file with id 0.
             return shown(a.addItem(3, Json{{"title_id", 1}}));
         },
         req("POST", "/api/trips/3/items", Json{{"title_id", 1}}),
         // An OverQuota reports 409 whatever status the refusal came with.
         {{"over_quota", 409}, {"needed", 9}, {"left", 1}, {"smaller", nullptr}},
         {{"status", 400},
          {"body", {{"error", "over_quota"}, {"needed_bytes", 9}, {"left_bytes", 1}}}}},
        {"another 409 stays an ApiException",
         [](TripsApi& a) {
             // Together with the row above this shows that the error code, not the status, selects
             // OverQuota: a 400 with "over_quota" becomes one, a 409 with "already_packed"
             // doesn't.
             return shown(a.addItem(3, Json{{"title_id", 1}}));
         },
         req("POST", "/api/trips/3/items", Json{{"title_id", 1}}),
         {{"error", "already_packed"}, {"status", 409}, {"message", "It's on the box."}},
         {{"status", 409},
          {"body", {{"error", "already_packed"}, {"message", "It's on the box."}}}}},
        {"items holding a number and two objects",
         [](TripsApi& a) { return shown(a.trips()); },
         req("GET", "/api/trips"),
         Json::array({{{"trip", 8},
                       {"name", "Trip"},
                       {"state", "planning"},
                       {"me", ""},
                       {"box", nullptr},
                       {"members", Json::array()},
                       {"items", 0}},
                      {{"trip", 9},
                       {"name", "Trip"},
                       {"state", "away"},
                       {"me", ""},
                       {"box", nullptr},
                       {"members", Json::array()},
                       {"items", 0}}}),
         {{"body", {{"items", {1, {{"id", 8}}, {{"id", 9}, {"state", "away"}}}}}}}},
        {"a list answer that is not an object reads as empty",
         [](TripsApi& a) { return shown(a.boxes()); },
         req("GET", "/api/admin/boxes"),
         Json::array(),
         {{"body", {1, 2}}}},
    };
}

// A request recorded without a query reads as an empty string, which is what req() puts in by
// default, so rows without a query need no special case.
Json queryText(const Json& recorded)
{
    return recorded.value("query", "");
}

void checkRow(TestServer& server, TripsKit& kit, const Row& row)
{
    // Has to come first: it clears what earlier rows recorded and changed, and the count of
    // exactly one request below depends on that.
    server.reset();
    if (!row.rule.is_null()) {
        // Works on a copy because the row is const. With the path and method added, the rule
        // answers this row's request and no other.
        Json rule = row.rule;
        rule["path"] = row.sent["path"];
        rule["method"] = row.sent["method"];
        server.next(rule);
    }
    const Json result = run(outcome(row.call(kit.api())));
    // Compares the printed JSON, so the order of members counts as well as their values, and a
    // failure prints both sides in full.
    EXPECT_EQ(result.dump(), row.result.dump());
    // The pattern takes in the whole API, so an extra request to another path fails the row as
    // well.
    const Json recorded = server.requests(QStringLiteral("/api/*"));
    // A failed ASSERT returns from this function only, which keeps recorded[0] from being read
    // when nothing was recorded and still lets the table go on to its next row.
    ASSERT_EQ(recorded.size(), 1u) << recorded.dump();
    const Json& got = recorded[0];
    EXPECT_EQ(got["method"], row.sent["method"]);
    EXPECT_EQ(got["path"], row.sent["path"]);
    EXPECT_EQ(queryText(got), row.sent["query"]);
    // The token must be the signed-in user's; the route's "box-tok" here would mean that the
    // request was made for the box.
    EXPECT_EQ(TestServer::header(got, QStringLiteral("authorization")), "Bearer tok-olive");
    // The server's parsed copy of the body is compared, so whitespace on the wire doesn't matter.
    // A row without a body demands zero bytes, so even an empty object would fail.
    if (row.sent.contains("body"))
        EXPECT_EQ(json::member(got, "json").dump(), row.sent["body"].dump());
    else
        EXPECT_EQ(got["body_size"], 0) << "a body was sent";
}

// One server for the table; each row starts from a fresh world. The trip
// route points elsewhere throughout: trips are always the home server's.
TEST(TripsApi, EveryOperationAgainstTheTripsWorld)
{
    TestServer server(tripsWorld());
    // A request that followed this route would never reach the test server, and checkRow() would
    // then find no recorded request.
    TripsKit kit(server, TripRoute{QStringLiteral("https://127.0.0.1:9"), QStringLiteral("box-tok"),
                                   QStringLiteral("pin=")});
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        checkRow(server, kit, row);
    }
}

// Operations that answer one record refuse an answer that is not an object
// rather than reading a record of defaults.
TEST(TripsApi, SingleRecordAnswersMustBeObjects)
{
    TestServer server(tripsWorld());
    TripsKit kit(server);
    // The method and path have to be exactly what the call sends. They select the scripted answer,
    // and with a mismatch the trips world would give a proper record instead.
    const std::vector<
        std::tuple<const char*, const char*, std::function<QCoro::Task<Json>(TripsApi&)>>>
        strict = {
            {"GET", "/api/trips/3", [](TripsApi& a) { return shown(a.trip(3)); }},
            {"POST", "/api/trips", [](TripsApi& a) { return shown(a.createTrip(Json::object())); }},
            {"PATCH", "/api/trips/3",
             [](TripsApi& a) { return shown(a.patchTrip(3, Json::object())); }},
            {"POST", "/api/trips/3/accept", [](TripsApi& a) { return shown(a.respond(3, true)); }},
            {"POST", "/api/trips/3/members", [](TripsApi& a) { return shown(a.invite(3, {2})); }},
            {"POST", "/api/trips/3/items",
             [](TripsApi& a) { return shown(a.addItem(3, Json::object())); }},
            {"DELETE", "/api/trips/3/items/40",
             [](TripsApi& a) { return shown(a.removeItem(3, 40)); }},
            {"POST", "/api/trips/3/finish", [](TripsApi& a) { return shown(a.finish(3, false)); }},
            {"PATCH", "/api/admin/boxes/7",
             [](TripsApi& a) { return shown(a.renameBox(7, QStringLiteral("x"))); }},
        };
    // Both are valid JSON, so parsing succeeds and only the check for an object can refuse them.
    // Lists are more lenient: in the table above boxes() reads [1,2] as empty. Nine calls with two
    // answers each make 18 runs.
    const Json answers[] = {Json::array({1}), Json("text")};
    for (const auto& [method, path, call] : strict) {
        for (const Json& answer : answers) {
            SCOPED_TRACE(std::string(method) + " " + path + " " + answer.dump());
            // Clears the previous run, so that each call meets only the answer queued for it on
            // the next line.
            server.reset();
            server.next(Json{{"path", path}, {"method", method}, {"body", answer}});
            const Json result = run(outcome(call(kit.api())));
            // The scripted answer carries no error code of its own, so this one comes from the
            // client. Had a record of defaults been read, the result would be show()'s object
            // instead.
            EXPECT_EQ(result["error"], "bad_response");
            EXPECT_EQ(result["message"], json::str(ApiException::kProblemMessage));
        }
    }
}

// Polls in real time with pauses of 20 ms, so it may overrun the limit by about one pause. The
// condition runs once more after the loop, which counts a change made during the last pause; it
// must therefore bear being called again after it has held.
bool waitFor(const std::function<bool()>& cond, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        ombla::test::waitForEvents(20);
    return cond();
}

TEST(TripsEntries, ListOpenTripsAndRefetchOnATripEvent)
{
    TestServer server(tripsWorld());
    TripsKit kit(server);
    auto& r = *kit.registry;
    auto live = startLiveChannel(r);
    auto keep = r.listen(
        tripsProvider, [](const auto&, const auto&) {}, false);
    // Three trips are the fixture's whole list, so the filter below is tested on complete data.
    ASSERT_TRUE(waitFor([&]() {
        const auto trips = r.read(tripsProvider);
        return trips.hasValue() && trips.value->size() == 3;
    }));
    // Only trip 3: trip 4 is done, trip 5 only invites olive.
    const auto open = r.read(openTripsProvider);
    // Stops the test here if the count is wrong, because the next line reads the first element.
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].id, 3);
    // The change below is announced over the live channel, so wait until it is connected or the
    // event might have nobody to receive it.
    ASSERT_TRUE(waitFor([&]() { return r.read(liveChannelProvider)->isConnected(); }));

    // The server moves trip 3 on and says so: the list and the trip page
    // fetch again.
    auto page = r.listen(
        tripProvider(3), [](const auto&, const auto&) {}, false);
    // The page must have its first answer before the trip changes. Otherwise that first fetch
    // could already say "done" and the test would pass without any refetch.
    ASSERT_TRUE(waitFor([&]() { return r.read(tripProvider(3)).hasValue(); }));
    // Counts requests for the list alone; the path has no wildcard, so the page's own requests to
    // /api/trips/3 are not in it.
    const auto listsBefore = server.requests(QStringLiteral("/api/trips")).size();
    server.control("POST", QStringLiteral("trip"), {{"id", 3}, {"state", "done"}});
    ASSERT_TRUE(waitFor([&]() {
        r.flush();
        const auto t = r.read(tripProvider(3));
        return t.hasValue() && t.value->state == models::TripState::done;
    }));
    // Waited for separately, since the list is fetched by its own request and may arrive after the
    // page. Trip 3 was the only open one, so the list of open trips ends up empty.
    ASSERT_TRUE(waitFor([&]() {
        r.flush();
        return r.read(openTripsProvider).isEmpty();
    }));
    // Asks for more than before and not for an exact number, as one event may lead to more than
    // one fetch.
    EXPECT_GT(server.requests(QStringLiteral("/api/trips")).size(), listsBefore);
}

TEST(TripsEntries, APickOneMemberAddsReachesTheOthersOpenTrip)
{
    TestServer server(tripsWorld());
    TripsKit olive(server);
    // The same server with a second identity: user 2 with the token "tok-ada". The live channel is
    // started for olive alone, as ada only sends.
    TripsKit ada(server, std::nullopt, Json::array({"satellite.v1"}), 2, "ada");
    auto live = startLiveChannel(*olive.registry);
    auto page = olive.registry->listen(
        tripProvider(3), [](const auto&, const auto&) {}, false);
    ASSERT_TRUE(waitFor([&]() { return olive.registry->read(tripProvider(3)).hasValue(); }));
    ASSERT_TRUE(
        waitFor([&]() { return olive.registry->read(liveChannelProvider)->isConnected(); }));
    // The starting count, which makes the 2 awaited below mean exactly one added item.
    ASSERT_EQ(olive.registry->read(tripProvider(3)).value->items.size(), 1);

    // Ada adds a family pick through her own client; olive's page follows
    // the server's "trip" event, with nothing injected.
    run(ada.api().addItem(3, Json{{"title_id", 2}, {"family", true}, {"source", "pick"}}));
    ASSERT_TRUE(waitFor([&]() {
        olive.registry->flush();
        const auto t = olive.registry->read(tripProvider(3));
        return t.hasValue() && t.value->items.size() == 2;
    }));
    // The added item comes last, at index 1, and a family pick belongs to no single member, so it
    // has no owner.
    EXPECT_FALSE(olive.registry->read(tripProvider(3)).value->items[1].ownerId);
}

TEST(TripsEntries, AServerWithoutTripsIsNeverAsked)
{
    TestServer server(tripsWorld());
    // The capability list lacks "satellite.v1", although the server behind it does have trips; a
    // request would thus be answered and recorded, and the last check would notice it.
    TripsKit kit(server, std::nullopt, Json::array({"stream.v1"}));
    auto& r = *kit.registry;
    auto keep = r.listen(
        tripsProvider, [](const auto&, const auto&) {}, false);
    // The entry has to settle with a value, an empty list, and not stay loading or fail. Waiting
    // for it also means that the check for requests comes after the entry has done its work.
    ASSERT_TRUE(waitFor([&]() { return r.read(tripsProvider).hasValue(); }));
    EXPECT_TRUE(r.read(tripsProvider).value->isEmpty());
    EXPECT_FALSE(r.read(tripsAvailableProvider));
    // The wildcard covers the list as well as every path below it.
    EXPECT_TRUE(server.requests(QStringLiteral("/api/trips*")).empty());
}

} // namespace
} // namespace ombla::test
