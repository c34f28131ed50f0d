// The connection test against the test server's shaped "/api/speedtest":
// the home network on loopback, a token seen away from home, the stop
// rule, stalls, an empty body, 429 and failing round trips.
#include "integration/api/server_client_kit.h"
#include "streaming/speed_test.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;

namespace {

class SpeedTestServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_server = new TestServer(); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        server.reset();
        server.control("POST", "streaming", {{"speed", {{"min_gap_ms", 0}}}});
    }

    ConnectionCheck runPlan(SpeedTestPlan plan, std::vector<SpeedTestProgress>* seen = nullptr)
    {
        SpeedTest test(kit.client);
        return run(test.run(
                       plan,
                       [seen](const SpeedTestProgress& p) {
                           if (seen)
                               seen->push_back(p);
                       },
                       [](const QDateTime&) { return true; }),
                   40'000);
    }

    static TestServer* s_server;
    TestServer& server = *s_server;
    ServerClientKit kit{server};
};

TestServer* SpeedTestServer::s_server = nullptr;

// A short plan so each case takes about a second of real transfer.
constexpr SpeedTestPlan kShort{400'000, 4'000'000, 1'000, 2'000, 500, 3};

TEST_F(SpeedTestServer, HomeNetworkFastLinkIsOneAverageSlice)
{
    std::vector<SpeedTestProgress> seen;
    const ConnectionCheck c = runPlan(SpeedTestPlan{400'000, 400'000, 1'000, 2'000, 500, 3}, &seen);
    EXPECT_TRUE(c.lan);
    EXPECT_EQ(c.network, u"lan");
    EXPECT_EQ(c.bytes, 400'000);
    EXPECT_EQ(c.rttMs.size(), 3);
    EXPECT_TRUE(c.peak);
    ASSERT_EQ(c.sliceBps.size(), 1);
    EXPECT_GT(c.sliceBps[0], 0);
    // Latency fills the first tenth in steps; the end is exactly 1 and done.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_NEAR(seen[0].fraction, 0.1 / 3, 1e-9);
    EXPECT_NEAR(seen[2].fraction, 0.1, 1e-9);
    EXPECT_EQ(seen.back().phase, SpeedTestPhase::done);
    EXPECT_EQ(seen.back().fraction, 1.0);
    for (const auto& p : seen)
        EXPECT_LE(p.fraction, 1.0);
    const Json asked = server.requests("/api/speedtest").back();
    EXPECT_EQ(asked["query"], "bytes=400000");
}

TEST_F(SpeedTestServer, AwayTokenShapedStopsAtTarget)
{
    server.control(
        "POST", "streaming",
        {{"nets", {{"tok-olive", {{"client_addr", "203.0.113.9"}, {"rate_bps", 8'000'000}}}}}});
    const ConnectionCheck c = runPlan(kShort);
    EXPECT_FALSE(c.lan);
    EXPECT_EQ(c.network, u"wan:203.0.113.9");
    // 1 Mbyte/s: the minimum of 1 s passes with 99 % of 400,000 long reached.
    EXPECT_GE(c.bytes, 396'000);
    EXPECT_LT(c.bytes, 1'400'000);
    ASSERT_GE(c.sliceBps.size(), 1);
    // The token's pace holds the slices. How close they come to it is the
    // benchmark's figure: a loaded machine that starves this process reads
    // the same bytes later, in slower slices.
    const double median = c.median();
    EXPECT_GT(median, 0);
    EXPECT_LT(median, 8e6 * 1.2);
}

TEST_F(SpeedTestServer, SlowLinkStopsAtMaxDuration)
{
    server.control("POST", "streaming", {{"speed", {{"rate_bps", 800'000}}}});
    const ConnectionCheck c = runPlan(kShort);
    // 100,000 B/s for the 2 s maximum, far short of the target. How close
    // it comes to 200,000 depends on how much of the 2 s the machine gives
    // the server and this process; it never reaches the target, and never
    // more than the link carries.
    EXPECT_GT(c.bytes, 0);
    EXPECT_LT(c.bytes, 260'000);
    EXPECT_GE(c.sliceBps.size(), 2);
}

TEST_F(SpeedTestServer, StallRecordsZeroSlices)
{
    server.control(
        "POST", "streaming",
        {{"speed",
          {{"rate_bps", 4'000'000}, {"stalls", {{{"at_bytes", 150'000}, {"ms", 1'200}}}}}}});
    const ConnectionCheck c = runPlan(SpeedTestPlan{4'000'000, 4'000'000, 1'000, 3'000, 500, 3});
    int zeros = 0;
    for (double s : c.sliceBps)
        zeros += s == 0 ? 1 : 0;
    EXPECT_GE(zeros, 1);
    EXPECT_LT(c.p10(), 1e6);
}

TEST_F(SpeedTestServer, EmptyBodyGivesNoSlices)
{
    server.control("POST", "streaming", {{"speed", {{"empty", true}}}});
    const ConnectionCheck c = runPlan(kShort);
    EXPECT_TRUE(c.sliceBps.isEmpty());
    EXPECT_EQ(c.bytes, 0);
}

TEST_F(SpeedTestServer, TestWithinFiveSecondsIs429)
{
    server.control("POST", "streaming", {{"speed", {{"min_gap_ms", 5'000}}}});
    runPlan(SpeedTestPlan{1'000, 1'000, 100, 500, 500, 1});
    SpeedTest test(kit.client);
    try {
        run(test.run(SpeedTestPlan{1'000, 1'000, 100, 500, 500, 1}, {}, {}));
        FAIL() << "no 429";
    } catch (const http::HttpError& e) {
        ASSERT_TRUE(e.response());
        EXPECT_EQ(e.response()->status, 429);
    }
}

TEST_F(SpeedTestServer, RoundTripFailures)
{
    // Two of three round trips failing still leaves a test.
    server.next({{"path", "/api/time"}, {"close_after_bytes", 0}, {"times", 2}});
    const ConnectionCheck c = runPlan(SpeedTestPlan{1'000, 1'000, 100, 500, 500, 3});
    EXPECT_EQ(c.rttMs.size(), 1);
    // All three failing fails the test with the last error.
    server.next({{"path", "/api/time"}, {"close_after_bytes", 0}, {"times", 3}});
    SpeedTest test(kit.client);
    EXPECT_THROW(run(test.run(SpeedTestPlan{1'000, 1'000, 100, 500, 500, 3}, {}, {})),
                 http::HttpError);
    // An HTTP status is not a transport failure: it ends the test at once.
    server.next({{"path", "/api/time"}, {"status", 500}, {"body", Json::object()}});
    EXPECT_THROW(run(test.run(SpeedTestPlan{1'000, 1'000, 100, 500, 500, 3}, {}, {})),
                 http::HttpError);
}

} // namespace
