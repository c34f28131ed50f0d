// How the recap story's pieces move and the two timelines they move on.

#include "core/scheduler.h"
#include "ui/recap/recap_screen_state.h"
#include "ui/recap/story_motion.h"
#include "ui/recap/story_timeline.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// The expected values fit the smaller of w/1440 and h/900, held between 0.62 and 1.5. 1080x900
// gives min(0.75, 1) = 0.75; 720x450 gives 0.5 and is lifted to 0.62; 2880x1800 gives 2 and is cut
// to 1.5.
TEST(RecapStoryViews, ScaleFollowsTheWindowWithinItsBounds)
{
    struct Case
    {
        double w, h, scale;
    };
    // 1920x900 and 1440x1800 each stretch one side of 1440x900 and must stay at 1.0, so the
    // tighter side decides.
    const Case cases[] = {
        {720, 450, 0.62},  {300, 200, 0.62},  {1440, 900, 1.0},  {1920, 900, 1.0},
        {2880, 1800, 1.5}, {5000, 4000, 1.5}, {1440, 1800, 1.0}, {1080, 900, 0.75},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(recapScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

TEST(RecapStoryViews, EasedProgressAndItsCurves)
{
    const StoryCurve curves[] = {StoryCurve::easeOutCubic, StoryCurve::easeOutQuart,
                                 StoryCurve::easeOutBack, StoryCurve::elasticOut};
    for (const StoryCurve c : curves) {
        // The window opens at 0.2 and closes at 0.2 + 0.35 = 0.55. Outside it the result must be
        // exactly 0 or 1 for each curve, even for the two that overshoot in between.
        EXPECT_EQ(recapT(0.1, 0.2, 0.35, c), 0.0);
        EXPECT_EQ(recapT(0.2, 0.2, 0.35, c), 0.0);
        EXPECT_EQ(recapT(0.55, 0.2, 0.35, c), 1.0);
        EXPECT_EQ(recapT(1.0, 0.2, 0.35, c), 1.0);
    }
    // Ease-out curves run ahead of the straight line.
    EXPECT_GT(recapT(0.5, 0, 1), 0.5);
    EXPECT_GT(recapT(0.3, 0, 1, StoryCurve::easeOutQuart), recapT(0.3, 0, 1));
    // The exact cubic gives 1 - (1 - 0.5)^3 = 0.875; the tolerance admits a curve that only comes
    // close to it.
    EXPECT_NEAR(storyCurve(StoryCurve::easeOutCubic, 0.5), 0.875, 0.005);
    // Ease-out back and elastic out pass 1 before settling on it.
    double back = 0, elastic = 0;
    // Samples 0.01 to 0.99 and leaves out both ends, so a top above 1 can only come from inside
    // the curve.
    for (int i = 1; i < 100; ++i) {
        back = std::max(back, storyCurve(StoryCurve::easeOutBack, i / 100.0));
        elastic = std::max(elastic, storyCurve(StoryCurve::elasticOut, i / 100.0));
    }
    EXPECT_GT(back, 1.05);
    EXPECT_LT(back, 1.2);
    EXPECT_GT(elastic, 1.1);
    // The curve only runs forward on the way to its top.
    EXPECT_LT(storyCurve(StoryCurve::easeOutBack, 0.2), storyCurve(StoryCurve::easeOutBack, 0.4));
}

// The second argument is the share of the count already run. Half of 5 is 2.5 and reads "3", so
// halves round up, and the commas are expected whatever the machine's locale.
TEST(RecapStoryViews, CountersAndTheirEnglishGrouping)
{
    EXPECT_EQ(countUpText(1234, 1), QStringLiteral("1,234"));
    EXPECT_EQ(countUpText(1234, 0), QStringLiteral("0"));
    EXPECT_EQ(countUpText(0, 1), QStringLiteral("0"));
    EXPECT_EQ(countUpText(5, 0.5), QStringLiteral("3"));
    EXPECT_EQ(countUpText(1'234'567, 1), QStringLiteral("1,234,567"));
}

// The result is an index into the twelve months, or -1 when none passes the threshold. A value of
// 1 is still too little, and of the two equal months 4 and 9 the earlier one wins.
TEST(RecapStoryViews, MonthPeakLightsOnlyAboveOneMinute)
{
    QList<qint64> months(12, 0);
    EXPECT_EQ(monthPeak(months), -1);
    months[4] = 1;
    EXPECT_EQ(monthPeak(months), -1);
    months[4] = 2;
    months[9] = 2;
    EXPECT_EQ(monthPeak(months), 4);
}

TEST(RecapStoryViews, FloatingEmojisLieTheSameWayForTheSameList)
{
    const QStringList two{QStringLiteral("🍿"), QStringLiteral("❤️")};
    // Five particles from two emojis go round in turn: indexes 0, 2 and 4 take the first, 1 and 3
    // the second.
    const auto particles = floatingParticles(two, 5);
    ASSERT_EQ(particles.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(particles[i].emoji, two[i % 2]);
        EXPECT_GE(particles[i].size, 26);
        EXPECT_LT(particles[i].size, 60);
        EXPECT_GE(particles[i].x, 0);
        EXPECT_LT(particles[i].x, 1);
    }
    // The scatter has to be a pure function of its input: a second call compares equal, while
    // another list must move the first particle. An empty list gives no particles, whatever count
    // is asked for.
    EXPECT_EQ(floatingParticles(two, 5), particles);
    EXPECT_NE(floatingParticles({QStringLiteral("🎬")}, 5).first().x, particles.first().x);
    EXPECT_TRUE(floatingParticles({}, 14).isEmpty());
}

TEST(RecapStoryTimeline, RunsHoldsAndEndsOnTheSchedulersClock)
{
    // Declared before the timeline, so it is destroyed after it and the timeline never outlives
    // its clock.
    ScopedVirtualScheduler clock;
    StoryTimeline line(9000);
    int finished = 0;
    QObject::connect(&line, &StoryTimeline::finished, [&finished]() { ++finished; });

    clock->advance(5000);
    line.step();
    EXPECT_EQ(line.value(), 0.0) << "nothing runs before its start";

    // Progress counts from here, not from construction: the 5000 ms before are ignored, and 4500
    // of 9000 ms gives 0.5.
    line.restart();
    clock->advance(4500);
    line.step();
    EXPECT_DOUBLE_EQ(line.value(), 0.5);

    // A minute on hold must add nothing to the value and must not let the end fire.
    line.hold();
    clock->advance(60000);
    line.step();
    EXPECT_DOUBLE_EQ(line.value(), 0.5);
    EXPECT_EQ(finished, 0);

    // The 4500 ms run before the hold still count, so 4499 more make 8999 and the end is one
    // millisecond away.
    line.release();
    clock->advance(4499);
    EXPECT_EQ(finished, 0);
    // The end comes on time without a frame.
    clock->advance(1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(line.value(), 1.0);
    EXPECT_FALSE(line.running());
    // Once over, neither more time nor another step may report the end again.
    clock->advance(20000);
    line.step();
    EXPECT_EQ(finished, 1);

    // A finished timeline can be used again: restart sets it back to 0 and arms a second end.
    line.restart();
    EXPECT_EQ(line.value(), 0.0);
    EXPECT_TRUE(line.running());
    clock->advance(9000);
    EXPECT_EQ(finished, 2);
}

TEST(RecapStoryTimeline, RestartKeepsAHold)
{
    ScopedVirtualScheduler clock;
    StoryTimeline line(1800);
    line.restart();
    line.hold();
    // Restarting while held goes back to 0 but stays held, so the next 5000 ms do not count. Only
    // release lets time in: 900 of 1800 ms is 0.5.
    line.restart();
    clock->advance(5000);
    line.step();
    EXPECT_EQ(line.value(), 0.0);
    line.release();
    clock->advance(900);
    line.step();
    EXPECT_DOUBLE_EQ(line.value(), 0.5);
}

// Each row drops the strongest source of the one before, so the next in line has to answer; with
// no pick, no route and an empty list, the last argument is the fallback.
TEST(RecapScreenYear, PickedThenRouteThenNewestThenThisYear)
{
    EXPECT_EQ(chooseRecapYear(2027, 2028, {2029}, 2026), 2027);
    EXPECT_EQ(chooseRecapYear(std::nullopt, 2028, {2029}, 2026), 2028);
    EXPECT_EQ(chooseRecapYear(std::nullopt, std::nullopt, {2029, 2028}, 2026), 2029);
    EXPECT_EQ(chooseRecapYear(std::nullopt, std::nullopt, {}, 2026), 2026);
}

} // namespace
} // namespace ombla::test
