// The server clock estimate on the virtual clock: which samples a pass
// keeps, when a new sample replaces the accepted one, and the timers.
#include "core/mono_clock.h"
#include "services/clock_sync.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace ombla;
using namespace ombla::test;

namespace {

constexpr qint64 kMin = 60'000;

// One answer of the fake server: it arrives rtt ms after the request, and
// the server read its clock half way, offset ms ahead of the monotonic clock.
struct Answer
{
    qint64 rtt;
    std::optional<qint64> offset; // none: the fetch fails
};

struct ServerClock : ::testing::Test
{
    ScopedVirtualScheduler clock;
    MonoClock mono{&*clock};
    std::vector<Answer> plan;
    size_t fetches = 0;
    std::vector<std::pair<QString, Json>> log;
    ClockSync sync{[this]() { return fetch(this); }, &mono};

    void SetUp() override
    {
        syncLogSink() = [this](const QString& e, const Json& f) { log.emplace_back(e, f); };
    }
    void TearDown() override { syncLogSink() = nullptr; }

    static QCoro::Task<qint64> fetch(ServerClock* r)
    {
        const Answer a =
            r->fetches < r->plan.size() ? r->plan[r->fetches] : Answer{10, std::nullopt};
        ++r->fetches;
        auto wait = ombla::sleep(a.rtt);
        co_await std::move(wait);
        if (!a.offset)
            throw std::runtime_error("timed out");
        co_return r->mono.nowMs() - a.rtt / 2 + *a.offset;
    }

    // Five equal answers: one pass.
    void planPass(qint64 rtt, qint64 offset)
    {
        for (int i = 0; i < 5; ++i)
            plan.push_back({rtt, offset});
    }
    bool runSync(bool force = false)
    {
        Pending<bool> p(sync.sync(force));
        clock->advance(60'000);
        EXPECT_TRUE(p.done);
        return p.value.value_or(false);
    }
    std::vector<QString> events() const
    {
        std::vector<QString> out;
        for (const auto& [e, f] : log)
            out.push_back(e);
        return out;
    }
    Json last(const char* event) const
    {
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            if (it->first == QLatin1String(event))
                return it->second;
        }
        return Json();
    }
};

TEST(ClockSample, BestIsLowestRttEarliestFirst)
{
    const std::vector<ClockSample> samples{{1, 80, 100}, {2, 40, 200}, {3, 40, 300}};
    EXPECT_EQ(ClockSample::best(samples), (ClockSample{2, 40, 200}));
    EXPECT_EQ(ClockSample::best({}), std::nullopt);
}

TEST_F(ServerClock, ServerNowFollowsTheAcceptedOffset)
{
    EXPECT_EQ(sync.serverNow(), mono.nowMs());
    plan = {{80, 5000}, {40, 5003}, {40, 5007}, {60, 5001}, {90, 4990}};
    EXPECT_TRUE(runSync());
    // The first of the two 40 ms samples.
    EXPECT_EQ(sync.accepted()->offsetMs, 5003);
    EXPECT_EQ(sync.accepted()->rttMs, 40);
    EXPECT_EQ(sync.serverNow(), mono.nowMs() + 5003);
    EXPECT_EQ(last("clock"),
              Json::parse(R"({"offset_ms":5003,"rtt_ms":40,"why":"first","change_ms":null})"));
}

// A pass keeps samples of 1500 ms or less, except that a first sync takes
// whatever it gets.
TEST_F(ServerClock, SlowSamples)
{
    plan = {{1600, 100}, {1501, 200}, {1900, 300}, {1700, 400}, {1800, 500}};
    EXPECT_TRUE(runSync());
    EXPECT_EQ(sync.accepted()->offsetMs, 200);

    planPass(1501, 900);
    EXPECT_FALSE(runSync());
    EXPECT_EQ(sync.accepted()->offsetMs, 200);
    EXPECT_EQ(events().back(), QStringLiteral("clock-failed"));
    EXPECT_EQ(last("clock-failed"), Json::parse(R"({"force":false})"));
}

TEST_F(ServerClock, FailedFetches)
{
    const struct
    {
        const char* name;
        std::vector<Answer> answers;
        size_t fetches;
        std::optional<qint64> offset;
    } cases[] = {
        {"first two fail: the pass ends", {{10, {}}, {10, {}}, {10, 7}}, 2, std::nullopt},
        {"only the first fails", {{10, {}}, {10, 7}, {10, 7}, {10, 7}, {10, 7}}, 5, 7},
        {"only the second of five fails", {{10, 7}, {10, {}}, {10, 7}, {10, 7}, {10, 7}}, 5, 7},
        {"all fail after a good one", {{10, 7}, {10, {}}, {10, {}}, {10, {}}, {10, {}}}, 5, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerClock::plan = c.answers;
        fetches = 0;
        ClockSync fresh{[this]() { return fetch(this); }, &mono};
        Pending<bool> p(fresh.sync());
        clock->advance(60'000);
        ASSERT_TRUE(p.done);
        EXPECT_EQ(fetches, c.fetches);
        EXPECT_EQ(fresh.accepted() ? std::optional(fresh.accepted()->offsetMs) : std::nullopt,
                  c.offset);
        EXPECT_EQ(*p.value, c.offset.has_value());
        EXPECT_FALSE(fresh.isBusy());
    }
}

// Which later sample replaces the accepted one (rtt 50 ms, offset 1000).
TEST_F(ServerClock, AcceptanceRules)
{
    const struct
    {
        const char* name;
        qint64 after; // ms since the accepted sample
        qint64 rtt;
        qint64 offset;
        bool changed;
        qint64 offsetAfter;
        qint64 rttAfter;
        const char* line; // the last sync-log line of the pass, or nullptr for none
        const char* why;
    } cases[] = {
        {"lower rtt, 59 ms apart: offset kept, rtt taken", 1000, 40, 1059, false, 1000, 40, nullptr,
         nullptr},
        {"lower rtt, 60 ms apart: replaced", 1000, 40, 1060, true, 1060, 40, "clock", "lower-rtt"},
        {"lower rtt, 60 ms below: replaced", 1000, 40, 940, true, 940, 40, "clock", "lower-rtt"},
        {"higher rtt, fresh: kept", 1000, 60, 2000, false, 1000, 50, "clock-kept", nullptr},
        {"20 min, rtt 200 is stale", 20 * kMin, 200, 1200, true, 1200, 200, "clock", "stale"},
        {"20 min, rtt 201 is not", 20 * kMin, 201, 1200, false, 1000, 50, "clock-kept", nullptr},
        {"10 min exactly is not stale", 10 * kMin, 100, 1200, false, 1000, 50, "clock-kept",
         nullptr},
        {"31 min, any sample is stale", 31 * kMin, 1400, 1300, true, 1300, 1400, "clock", "stale"},
        {"stale but close: offset kept", 31 * kMin, 1400, 1010, false, 1000, 1400, nullptr,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerClock::plan.clear();
        fetches = 0;
        ClockSync s{[this]() { return fetch(this); }, &mono};
        planPass(50, 1000);
        Pending<bool> first(s.sync());
        clock->advance(250); // five answers of 50 ms
        ASSERT_TRUE(first.done);
        const qint64 acceptedAt = s.accepted()->takenAtMs;
        clock->advance(acceptedAt + c.after - mono.nowMs() - c.rtt);
        log.clear();
        // One answer, then failures that a pass with a retained sample skips.
        ServerClock::plan.push_back({c.rtt, c.offset});
        Pending<bool> p(s.sync());
        clock->advance(60'000);
        ASSERT_TRUE(p.done);
        EXPECT_EQ(*p.value, c.changed);
        EXPECT_EQ(s.accepted()->offsetMs, c.offsetAfter);
        EXPECT_EQ(s.accepted()->rttMs, c.rttAfter);
        if (c.rttAfter == c.rtt) { // taken over: staleness counts from the new sample
            EXPECT_EQ(s.accepted()->takenAtMs - acceptedAt, c.after);
        }
        if (!c.line) {
            EXPECT_TRUE(log.empty());
        } else {
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back().first, QString::fromLatin1(c.line));
            if (c.why) {
                EXPECT_EQ(log.back().second["why"], c.why);
            }
        }
    }
}

TEST_F(ServerClock, ForcedAcceptsEvenAWorseSample)
{
    planPass(50, 1000);
    EXPECT_TRUE(runSync());
    planPass(400, 1020);
    EXPECT_TRUE(runSync(true));
    EXPECT_EQ(last("clock"),
              Json::parse(R"({"offset_ms":1020,"rtt_ms":400,"why":"forced","change_ms":20})"));
    planPass(400, 1020);
    EXPECT_FALSE(runSync(true)); // same offset: nothing changed
}

// A second sync during a pass answers false at once; a forced one turns
// the running pass into a forced one.
TEST_F(ServerClock, OnePassAtATime)
{
    planPass(50, 1000);
    EXPECT_TRUE(runSync());
    planPass(400, 1500);
    Pending<bool> running(sync.sync());
    clock->advance(100);
    Pending<bool> second(sync.sync(true));
    EXPECT_TRUE(second.done);
    EXPECT_FALSE(*second.value);
    EXPECT_EQ(fetches, 6u);
    clock->advance(60'000);
    ASSERT_TRUE(running.done);
    EXPECT_TRUE(*running.value);
    EXPECT_EQ(last("clock")["why"], "forced");
    EXPECT_EQ(fetches, 10u);

    // The pending force was used up by that pass.
    planPass(400, 2000);
    EXPECT_FALSE(runSync());
    EXPECT_EQ(events().back(), QStringLiteral("clock-kept"));
}

TEST_F(ServerClock, WallClockJumps)
{
    const struct
    {
        qint64 jump;
        bool noticed;
    } cases[] = {{2000, true}, {-2000, true}, {1000, true}, {999, false}, {-999, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jump);
        ServerClock::plan.clear();
        fetches = 0;
        for (int i = 0; i < 4; ++i)
            planPass(20, 300);
        ClockSync s{[this]() { return fetch(this); }, &mono};
        s.start();
        clock->advance(1000); // the start's pass is done
        ASSERT_EQ(fetches, 5u);
        log.clear();
        clock->jumpWall(c.jump);
        clock->advance(4000); // the first jump check, 5 s after start
        if (c.noticed) {
            ASSERT_EQ(events().size(), 1u);
            EXPECT_EQ(log[0], std::pair(QStringLiteral("clock-jump"), Json{{"jump_ms", c.jump}}));
            clock->advance(1000);
            EXPECT_EQ(fetches, 10u);
            EXPECT_EQ(last("clock")["why"], "forced");
        } else {
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(fetches, 5u);
        }
        s.stop();
    }
}

TEST_F(ServerClock, TimersRunUntilStopped)
{
    for (int i = 0; i < 4; ++i)
        planPass(20, 300);
    sync.start();
    sync.start(); // no second pair of timers
    clock->advance(1000);
    EXPECT_EQ(fetches, 5u); // a second start syncs again, but that pass was busy
    clock->advance(299'000);
    clock->advance(1000);
    EXPECT_EQ(fetches, 10u);
    sync.stop();
    clock->advance(3'600'000);
    EXPECT_EQ(fetches, 10u);
    EXPECT_EQ(sync.accepted()->offsetMs, 300); // the estimate outlives the timers
}

} // namespace
