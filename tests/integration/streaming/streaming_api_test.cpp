// The streaming endpoints' client against the test server: what it sends,
// how it reads answers, and its three departures from the usual failure
// mapping (refusals, heartbeats, releases).
#include "integration/api/server_client_kit.h"
#include "streaming/streaming_api.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;

namespace {

// One server process serves the whole suite, while GoogleTest builds a new fixture object for each
// case. The kit and the API object are therefore fresh every time, but the server's state outlives
// a case, so SetUp resets it. The members depend on each other in order: server, then the kit on
// it, then the API on the kit's client.
class StreamingApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_server = new TestServer(); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override { server.reset(); }

    // Takes the newest record for the path. The result is a null Json when nothing was recorded or
    // the record carries no "json", so a comparison fails instead of the lookup throwing.
    Json bodyOfLast(const QString& path)
    {
        const Json items = server.requests(path);
        return items.empty() ? Json() : items.back().value("json", Json());
    }

    static TestServer* s_server;
    // Bound when the fixture object is built, which GoogleTest does after SetUpTestSuite, so the
    // pointer is already set.
    TestServer& server = *s_server;
    ServerClientKit kit{server};
    StreamingApi api{kit.client};
};

TestServer* StreamingApiTest::s_server = nullptr;

TEST_F(StreamingApiTest, ReserveSendsSessionOnlyWhenGiven)
{
    // The fractional need goes out as a whole number and is not cut off: 1234.5 is sent as 1235.
    const StreamGrant grant = run(api.reserve(11, std::nullopt, 1234.5));
    EXPECT_EQ(grant.id, u"st-1");
    EXPECT_TRUE(grant.lan);
    // Comparing the whole dumped text also catches extra keys: a session_id sent as null would
    // fail here.
    EXPECT_EQ(json::dump(bodyOfLast("/api/streams")), R"({"media_file_id":11,"need_bps":1235})");

    server.control("POST", "streaming", {{"lan", false}});
    // 2e6 must be written as the integer 2000000, with neither an exponent nor a fraction.
    const StreamGrant second = run(api.reserve(12, QStringLiteral("s77"), 2e6));
    EXPECT_FALSE(second.lan);
    EXPECT_EQ(json::dump(bodyOfLast("/api/streams")),
              R"({"media_file_id":12,"need_bps":2000000,"session_id":"s77"})");

    // An answer without an id still grants, with an empty one.
    server.next({{"path", "/api/streams"}, {"status", 201}, {"body", {{"lan", true}}}});
    EXPECT_EQ(run(api.reserve(11, std::nullopt, 1)).id, u"");
}

TEST_F(StreamingApiTest, ReserveRefusals)
{
    struct Case
    {
        const char* name;
        int status;
        Json body;
        bool refused;
        QString code;    // ApiException code when not refused
        QString message; // StreamRefused sentence
    };
    // Only 409 is a refusal, whatever its error code says; its sentence is the server's message or
    // else kBusyMessage. A 503 stays an ordinary ApiException, whose code is the body's error or,
    // without one, is built from the status as http_503.
    const Case cases[] = {
        {"409 without a message",
         409,
         {{"error", "streams_full"}},
         true,
         {},
         StreamRefused::kBusyMessage},
        {"409 with a message",
         409,
         {{"error", "x"}, {"message", "Two streams run already."}},
         true,
         {},
         QStringLiteral("Two streams run already.")},
        {"503 with an error code",
         503,
         {{"error", "overloaded"}},
         false,
         QStringLiteral("overloaded"),
         {}},
        {"503 without one", 503, Json::object(), false, QStringLiteral("http_503"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.next({{"path", "/api/streams"}, {"status", c.status}, {"body", c.body}});
        try {
            run(api.reserve(11, std::nullopt, 1e6));
            // Reached only when reserve returns normally; each row must throw one of the two types
            // below.
            ADD_FAILURE() << "reserved";
        } catch (const StreamRefused& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(e.message(), c.message);
        } catch (const ApiException& e) {
            EXPECT_FALSE(c.refused);
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.status(), c.status);
        }
    }
    // The server's own refusal once every stream is taken.
    run(api.reserve(11, std::nullopt, 1));
    run(api.reserve(12, std::nullopt, 1));
    // The two reservations above take both places, so the third is refused. This also relies on
    // the queued answers of the loop having taken no place on the server.
    EXPECT_THROW(run(api.reserve(31, std::nullopt, 1)), StreamRefused);
}

TEST_F(StreamingApiTest, HeartbeatIsFalseOnlyFor404)
{
    const StreamGrant grant = run(api.reserve(11, std::nullopt, 1e6));
    // The lead keeps its fraction while the rate is made whole: 12.25 stays as it is and 1234.6
    // becomes 1235.
    EXPECT_TRUE(run(api.heartbeat(grant.id, 12.25, 1234.6)));
    EXPECT_EQ(json::dump(bodyOfLast("/api/streams/" + grant.id)),
              R"({"lead_s":12.25,"rate_bps":1235})");
    // A whole lead still goes as a number with a fraction.
    EXPECT_TRUE(run(api.heartbeat(grant.id, 30, 0)));
    EXPECT_EQ(json::dump(bodyOfLast("/api/streams/" + grant.id)),
              R"({"lead_s":30.0,"rate_bps":0})");

    server.next({{"path", "/api/streams/" + json::str(grant.id)},
                 {"status", 500},
                 {"body", Json::object()}});
    // A server error says nothing about whether the reservation still exists, so the heartbeat
    // still reports true.
    EXPECT_TRUE(run(api.heartbeat(grant.id, 1, 1)));
    // Makes the server drop the grant, so that the next heartbeat meets a real 404.
    server.control("POST", "streaming", {{"forget", json::str(grant.id)}});
    EXPECT_FALSE(run(api.heartbeat(grant.id, 1, 1)));

    // No server at all.
    kit.base = QStringLiteral("http://127.0.0.1:9");
    // The grant is already forgotten, so the test server would give false here. Getting true shows
    // that the new base took effect and that a failed connection does not count as a lost
    // reservation.
    EXPECT_TRUE(run(api.heartbeat(grant.id, 1, 1)));
}

TEST_F(StreamingApiTest, ReleaseNeverFails)
{
    const StreamGrant grant = run(api.reserve(11, std::nullopt, 1e6));
    // The releases need no EXPECT: an exception leaving run would fail the case by itself.
    run(api.release(grant.id));
    EXPECT_EQ(server.control("GET", "streaming").at("released"),
              Json::array({json::str(grant.id)}));
    run(api.release(grant.id)); // 404 now
    kit.base = QStringLiteral("http://127.0.0.1:9");
    run(api.release(grant.id));
}

TEST_F(StreamingApiTest, Status)
{
    const StreamingStatus built = run(api.status());
    EXPECT_TRUE(built.enabled);
    EXPECT_EQ(built.network(), u"lan");
    EXPECT_EQ(built.clientAddr, u"127.0.0.1");
    EXPECT_EQ(built.maxStreams, 2);
    EXPECT_EQ(built.budgetBps, 14e6);
    EXPECT_EQ(built.capacity.source, u"manual");

    // A sparse status: the counts, budget, client address, time zone and capacity source are left
    // out, to pin down what each reads as when absent.
    server.control(
        "POST", "streaming",
        {{"status",
          {{"enabled", true},
           {"net", "wan"},
           {"capacity",
            {{"upload_bps", 5e6},
             {"measured_at", "2026-03-01T10:00:00Z"},
             {"history",
              Json::array({{{"at", "2026-03-01T09:00:00Z"}, {"bps", 4e6}, {"source", "selftest"}},
                           {{"at", "yesterday"}, {"bps", 1}},
                           {{"at", "2026-03-01T08:00:00Z"}},
                           7})}}}}}});
    const StreamingStatus s = run(api.status());
    // Outside the local network the result has a colon after the word, even though this answer
    // names no client address. On lan above it was the bare word, although an address was given.
    EXPECT_EQ(s.network(), u"wan:");
    EXPECT_EQ(s.activeStreams, 0);
    EXPECT_EQ(s.maxStreams, 0);
    EXPECT_FALSE(s.budgetBps);
    EXPECT_FALSE(s.availableBps);
    EXPECT_FALSE(s.serverTimezone);
    EXPECT_EQ(s.capacity.uploadBps, 5e6);
    EXPECT_EQ(s.capacity.source, u"none");
    EXPECT_EQ(s.capacity.measuredAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    // Four entries go in and two come out. "yesterday" is no readable time and 7 is no object, so
    // both are dropped; the entry with only a time stays, with 0 bps and the source "observed".
    ASSERT_EQ(s.capacity.history.size(), 2);
    EXPECT_EQ(s.capacity.history[0].source, u"selftest");
    EXPECT_EQ(s.capacity.history[0].bps, 4e6);
    EXPECT_EQ(s.capacity.history[1].bps, 0);
    EXPECT_EQ(s.capacity.history[1].source, u"observed");

    server.next({{"path", "/api/streaming"}, {"status", 500}, {"text", "oops"}});
    try {
        run(api.status());
        ADD_FAILURE() << "no failure";
    } catch (const ApiException& e) {
        // The body is plain text with no error code to read, so the code comes from the status.
        EXPECT_EQ(e.code(), u"http_500");
    }
}

TEST_F(StreamingApiTest, AdminReadChangeAndSelftest)
{
    // This reservation is the one stream the admin record lists below, with its need of 3e6 read
    // back.
    run(api.reserve(31, std::nullopt, 3e6));
    const AdminStreaming a = run(api.admin());
    EXPECT_EQ(a.maxStreams, 2);
    ASSERT_EQ(a.streams.size(), 1);
    EXPECT_EQ(a.streams[0].who, u"Olive");
    EXPECT_EQ(a.streams[0].titleName, u"Gamma Show");
    EXPECT_EQ(a.streams[0].episodeCode, u"S01E01");
    EXPECT_EQ(a.streams[0].needBps, 3e6);

    // Only the two given settings are sent, in the order given, and the answer is read as the full
    // record after the change.
    const AdminStreaming changed = run(api.putAdmin({{"max_streams", 4}, {"budget_pct", 55}}));
    EXPECT_EQ(changed.maxStreams, 4);
    EXPECT_EQ(changed.budgetPct, 55);
    EXPECT_EQ(json::dump(bodyOfLast("/api/admin/streaming")),
              R"({"max_streams":4,"budget_pct":55})");

    // The self-test's answer comes late; the request waits for it.
    server.control("POST", "streaming", {{"selftest_delay_ms", 1500}, {"selftest_bps", 31e6}});
    const AdminStreaming tested = run(api.selftest(), 30000);
    EXPECT_EQ(tested.selftestLastBps, 31e6);
    EXPECT_TRUE(tested.selftestLastAt);
    EXPECT_FALSE(tested.selftestError);

    // The delay goes back to 0 so this answer comes at once. A self-test that fails is still a
    // normal answer: its reason arrives in selftestError and nothing is thrown.
    server.control("POST", "streaming", {{"selftest_delay_ms", 0}, {"selftest_error", "no peer"}});
    EXPECT_EQ(run(api.selftest()).selftestError, u"no peer");

    // A member may not.
    kit.token = QStringLiteral("tok-sam");
    try {
        run(api.admin());
        ADD_FAILURE() << "no failure";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), u"forbidden");
    }
}

TEST_F(StreamingApiTest, AdminRecordsReadTolerantly)
{
    server.next(
        {{"path", "/api/admin/streaming"},
         {"status", 200},
         {"body",
          {{"streams", Json::array({{{"id", 9},
                                     {"user", {{"display_name", ""}}},
                                     {"episode", {{"season_number", 3}, {"episode_number", 7}}}},
                                    {{"user", {{"display_name", ""}, {"username", "gus"}}},
                                     {"title", {{"name", "Delta"}}},
                                     {"episode", {{"season_number", 10}, {"episode_number", 100}}},
                                     {"lead_s", 42.5},
                                     {"lan", true}},
                                    {{"episode", {{"season_number", 1}}}},
                                    "not a stream"})}}}});
    const AdminStreaming a = run(api.admin());
    // No settings: every default.
    EXPECT_TRUE(a.enabled);
    // The default here is 2, whereas the status record reads a missing count as 0.
    EXPECT_EQ(a.maxStreams, 2);
    EXPECT_EQ(a.budgetPct, 70);
    EXPECT_EQ(a.bulkFloorPct, 25);
    EXPECT_EQ(a.bufferingDefault, u"wait20");
    EXPECT_FALSE(a.selftestAllowed);
    EXPECT_EQ(a.homeUploadMbps, 0);
    // The string is dropped, but the three objects stay however little they hold.
    ASSERT_EQ(a.streams.size(), 3);
    // A numeric id is turned into text.
    EXPECT_EQ(a.streams[0].id, u"9");
    // An empty display name counts as missing. With no username either, the fallback is "Someone";
    // the second stream has a username and shows "gus".
    EXPECT_EQ(a.streams[0].who, u"Someone");
    EXPECT_EQ(a.streams[0].titleName, u"Something");
    // Season and episode are padded to at least two digits: 3 and 7 give S03E07, while 10 and 100
    // give S10E100 with nothing cut.
    EXPECT_EQ(a.streams[0].episodeCode, u"S03E07");
    EXPECT_EQ(a.streams[0].needBps, 0);
    EXPECT_FALSE(a.streams[0].leadS);
    EXPECT_EQ(a.streams[1].who, u"gus");
    EXPECT_EQ(a.streams[1].episodeCode, u"S10E100");
    EXPECT_EQ(a.streams[1].leadS, 42.5);
    EXPECT_TRUE(a.streams[1].lan);
    // A season without an episode number gives no code at all, not half of one.
    EXPECT_FALSE(a.streams[2].episodeCode);
}

} // namespace
