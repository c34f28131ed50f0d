// The drift correction with a hand-moved clock: one sample per second.

#include "playback/drift_controller.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

struct Drift
{
    qint64 now = 0;
    std::vector<std::pair<QString, Json>> log;
    DriftController c{[this]() { return now; },
                      [this](const QString& e, const Json& f) { log.emplace_back(e, f); }};

    // One tick of playing at the given drift (local minus expected); the
    // expected position is 0 so the drift reaches the controller exactly.
    DriftAction tick(double drift, qint64 stepMs = 1000)
    {
        now += stepMs;
        return c.sample(false, true, 0.0, drift);
    }
    // Ticks until the first action other than none, at most n.
    std::pair<int, DriftAction> until(double drift, int n)
    {
        for (int i = 1; i <= n; ++i) {
            const DriftAction a = tick(drift);
            if (a.type != DriftActionType::none)
                return {i, a};
        }
        return {0, DriftAction::none()};
    }
    const Json& last(const char* event) const
    {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->first == QLatin1String(event))
                return it->second;
        static const Json none;
        return none;
    }
};

TEST(DriftDecisions, SamplesSettleAndZones)
{
    struct Case
    {
        const char* name;
        double drift;
        int ticksToAct; // 0: nothing within 20 ticks
        DriftAction action;
    };
    const Case cases[] = {
        {"0.29 s starts nothing", 0.29, 0, DriftAction::none()},
        {"0.3 s ahead slows down", 0.3, 10, DriftAction::setRate(0.97)},
        {"0.3 s behind speeds up", -0.3, 10, DriftAction::setRate(1.03)},
        {"exactly 2.0 s is nudged", 2.0, 10, DriftAction::setRate(0.97)},
        // Five samples after the 5 s settle give the first decision at the
        // tenth tick; the third decision above 2 s seeks.
        {"2.01 s seeks on the third decision", 2.01, 12, DriftAction::seek(0.0)},
    };
    for (const Case& c : cases) {
        Drift d;
        d.c.settle();
        const auto [at, action] = d.until(c.drift, 20);
        EXPECT_EQ(at, c.ticksToAct) << c.name;
        EXPECT_EQ(action, c.action) << c.name;
    }
}

TEST(DriftDecisions, NudgeEndsAndBacksOff)
{
    Drift d;
    ASSERT_EQ(d.until(0.5, 10).second, DriftAction::setRate(0.97));
    // Caught up under 0.1 s (the median turns on the third sample): back
    // to 1.0 and a 10 s pause (backoff 0).
    const auto [caught, rate] = d.until(0.05, 10);
    EXPECT_EQ(caught, 3);
    EXPECT_EQ(rate, DriftAction::setRate(1.0));
    EXPECT_EQ(d.last("nudge-end")["why"], "caught-up");
    EXPECT_EQ(d.last("nudge-end")["next_in_ms"], 10'000);

    // Within 60 s of the last action: the next nudge raises the backoff,
    // and one that does not close the gap ends after 12 s, raising it again.
    const auto [at, a] = d.until(0.5, 30);
    EXPECT_EQ(at, 10) << "5 samples, then the 10 s pause";
    EXPECT_EQ(a, DriftAction::setRate(0.97));
    EXPECT_EQ(d.c.backoff(), 1);
    const auto [at2, end] = d.until(0.5, 20);
    EXPECT_EQ(at2, 12);
    EXPECT_EQ(end, DriftAction::setRate(1.0));
    EXPECT_EQ(d.last("nudge-end")["why"], "not-closing");
    EXPECT_EQ(d.c.backoff(), 2);
    EXPECT_EQ(d.last("nudge-end")["next_in_ms"], 40'000);

    // 180 s without any action resets the backoff.
    for (int i = 0; i < 200; ++i)
        d.c.sample(false, false, 0, 0), d.now += 1000;
    d.until(0.05, 10);
    d.tick(0.5);
    EXPECT_FALSE(d.last("backoff-reset").is_null());
    EXPECT_EQ(d.c.backoff(), 0);
}

TEST(DriftDecisions, PausesBetweenNudgesDouble)
{
    std::vector<qint64> waits;
    Drift d;
    for (int round = 0; round < 6; ++round) {
        d.until(0.5, 200); // nudge starts
        d.until(0.5, 20);  // not closing after 12 s
        waits.push_back(d.last("nudge-end")["next_in_ms"].get<qint64>());
    }
    // Every nudge fails to close the gap; the second starts within 60 s of
    // the first one's end and climbs twice, the later ones once.
    EXPECT_EQ(waits, (std::vector<qint64>{20'000, 80'000, 120'000, 120'000, 120'000, 120'000}));
}

TEST(DriftDecisions, SeekCooldownsTripAndResync)
{
    Drift d;
    std::vector<qint64> cooldowns;
    for (int i = 0; i < 3; ++i) {
        const auto [at, a] = d.until(3.0, 120);
        ASSERT_EQ(a.type, DriftActionType::seek) << i;
        cooldowns.push_back(d.last("seek")["cooldown_ms"].get<qint64>());
    }
    EXPECT_EQ(cooldowns, (std::vector<qint64>{10'000, 20'000, 40'000}));
    const auto [at, a] = d.until(3.0, 120);
    EXPECT_EQ(a, DriftAction::trippedAction());
    EXPECT_TRUE(d.c.tripped());
    EXPECT_EQ(d.c.rate(), 1.0);
    EXPECT_EQ(d.until(3.0, 30).first, 0) << "nothing while tripped";
    d.c.reset();
    EXPECT_FALSE(d.c.tripped());
    EXPECT_EQ(d.until(3.0, 30).second.type, DriftActionType::seek);
}

TEST(DriftDecisions, LeadLearntFromWhereSeeksLand)
{
    struct Case
    {
        double landed;
        double lead;
    };
    const Case cases[] = {{0.5, 0.0}, {-1.0, 0.7}};
    for (const Case& c : cases) {
        Drift d;
        ASSERT_EQ(d.until(5.0, 20).second.type, DriftActionType::seek);
        // The cooldown of 10 s passes, then five samples decide.
        d.until(c.landed, 20);
        EXPECT_NEAR(d.c.lead(), c.lead, 1e-9) << c.landed;
    }
    // Landing behind again and again: the lead stops at 1.5 s.
    Drift d;
    for (int i = 0; i < 3; ++i) {
        d.until(5.0, 120);
        d.until(-1.9, 20);
        d.c.reset();
    }
    EXPECT_LE(d.c.lead(), 1.5);
    EXPECT_NEAR(d.c.lead(), 1.5, 1e-9);
}

TEST(DriftDecisions, StopsNudgingWhenPlaybackStops)
{
    Drift d;
    ASSERT_EQ(d.until(0.5, 10).second, DriftAction::setRate(0.97));
    d.now += 1000;
    EXPECT_EQ(d.c.sample(false, false, 0, 0), DriftAction::setRate(1.0));
    d.now += 1000;
    EXPECT_EQ(d.c.sample(true, true, 0, 0), DriftAction::none());
    EXPECT_FALSE(d.c.drift().has_value());
}

TEST(DriftDecisions, TextForms)
{
    const std::vector<std::pair<DriftAction, const char*>> cases = {
        {DriftAction::none(), "none"},
        {DriftAction::setRate(1.0), "rate 1.0"},
        {DriftAction::setRate(1.03), "rate 1.03"},
        {DriftAction::setRate(0.97), "rate 0.97"},
        {DriftAction::setRate(1.0 / 3), "rate 0.3333333333333333"},
        {DriftAction::seek(42.5), "seek 42.50"},
        {DriftAction::seek(0), "seek 0.00"},
        {DriftAction::seek(3.14159), "seek 3.14"},
        {DriftAction::trippedAction(), "tripped"},
    };
    for (const auto& [action, text] : cases)
        EXPECT_EQ(action.toString(), QString::fromLatin1(text)) << text;
}

} // namespace
} // namespace ombla::test
