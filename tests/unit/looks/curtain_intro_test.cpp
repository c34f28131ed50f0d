// The curtain of a themed start, frame by frame on the server clock.

#include "looks/curtain_intro.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

struct FrameCase
{
    const char* name;
    bool closedAtFirst;
    bool reduced;
    double sinceShown;
    double untilStart;
    CurtainFrame want;
};

void expectFrame(const CurtainFrame& got, const CurtainFrame& want, const char* name)
{
    EXPECT_NEAR(got.closed, want.closed, 1e-4) << name;
    EXPECT_NEAR(got.lift, want.lift, 1e-4) << name;
    EXPECT_NEAR(got.opacity, want.opacity, 1e-4) << name;
    EXPECT_NEAR(got.tie, want.tie, 1e-4) << name;
}

} // namespace

TEST(CurtainIntro, FramesAroundTheStart)
{
    // ease(2/3) = 1 - (2/3)^3 / 2
    const double e23 = 1 - (8.0 / 27) / 2;
    const FrameCase cases[] = {
        // Shown 5 s before the start: closed, drawn open to the tie-backs
        // over 1.4 s, then still until the start.
        {"shown closed", true, false, 0, 5000, {1, 0, 1, 0}},
        {"half drawn", true, false, 700, 4300, {0.65, 0, 1, 0.5}},
        {"tied back", true, false, 1400, 3600, {0.3, 0, 1, 1}},
        {"tied back until the start", true, false, 4999, 1, {0.3, 0, 1, 1}},
        // From the start the drapes slide off and the valance rises over
        // 1.5 s, the whole fading during the last 450 ms.
        {"at the start", true, false, 5000, 0, {0.3, 0, 1, 1}},
        {"half open", true, false, 5750, -750, {0.15, 0.5, 1, 1}},
        {"fade begins", true, false, 6050, -1050, {0.3 * (1 - 0.892), 0.892, 1, 1}},
        {"half faded", true, false, 6275, -1275, {0.3 * (1 - 0.9865), 0.9865, 0.5, 1}},
        {"gone", true, false, 6500, -1500, {0, 1, 0, 1}},
        {"long after", true, false, 9000, -4000, {0, 1, 0, 1}},
        // Shown 2 s before (not closed at first): tied back at once.
        {"late, before the start", false, false, 0, 2000, {0.3, 0, 1, 1}},
        // Shown 1 s after the start: the opening already under way.
        {"shown after the start", false, false, 0, -1000, {0.3 * (1 - e23), e23, 1, 1}},
        // Reduced motion: tied back, then a 400 ms fade, no opening.
        {"reduced, before", true, true, 0, 5000, {0.3, 0, 1, 1}},
        {"reduced, fading", true, true, 5200, -200, {0.3, 0, 0.5, 1}},
        {"reduced, gone", true, true, 5400, -400, {0.3, 0, 0, 1}},
    };
    for (const auto& c : cases)
        expectFrame(curtainFrameAt(c.closedAtFirst, c.reduced, c.sinceShown, c.untilStart), c.want,
                    c.name);
}

TEST(CurtainIntro, ClosedAtFirstAndDone)
{
    CurtainTiming timing;
    EXPECT_TRUE(timing.closedAtFirst(10000, 10000 - 2201));
    EXPECT_FALSE(timing.closedAtFirst(10000, 10000 - 2200)) << "2.2 s or less: open at once";
    EXPECT_FALSE(timing.finished(10000, 11600));
    EXPECT_TRUE(timing.finished(10000, 11601));
    EXPECT_TRUE(timing.finished(10000, 20000))
        << "built long after the start: done on its first tick";
    const QVariantMap f = timing.frameAt(true, false, 0, 5000);
    EXPECT_DOUBLE_EQ(f.value(QStringLiteral("closed")).toDouble(), 1);
    EXPECT_DOUBLE_EQ(f.value(QStringLiteral("tie")).toDouble(), 0);
}
