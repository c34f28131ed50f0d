// The safe end of a growing file, the hold and release at its edge, and
// the frames of a timed start.
#include "playback/partial_guard.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <optional>

using namespace ombla;

namespace {

// Drives PartialGuard and startFrameAt through tables of worked inputs and results, with no clock,
// file or player behind them. The guard turns a count of contiguous bytes into the time up to
// which a growing file can be played, then weighs that time against the playback position to
// decide when to hold and when to let go. The first test builds a fresh guard per row, while the
// second feeds one guard a sequence, so its rows depend on those before them. The last test maps
// the milliseconds left before a timed start to a frame, compared as text.
TEST(PartialGuard, SafeEnd)
{
    struct Case
    {
        const char* name;
        double durationS;
        bool complete;
        qint64 contiguous;
        qint64 size;
        double expected;
    };
    // The partial rows fit a margin of 15 s plus 1 % of the running time, taken off the time the
    // bytes reach: half of 7200 s is 3600, less 87 gives 3513, and 10 % of 600 s is 60, less 21
    // gives 39.
    const Case cases[] = {
        {"complete whatever the bytes", 600, true, 0, 0, 600},
        {"half of a 7200 s file", 7200, false, 500, 1000, 3513},
        {"10 % of a 600 s file", 600, false, 100, 1000, 39},
        {"under 3.5 % of a 600 s file", 600, false, 34, 1000, 0},
        {"below the margin clamps to 0", 600, false, 10, 1000, 0},
        {"all bytes count as complete", 600, false, 1000, 1000, 600},
        {"more bytes than the size", 600, false, 5000, 1000, 600},
        {"size 0", 600, false, 100, 0, 0},
        {"running time 0", 0, false, 500, 1000, 0},
        {"negative bytes", 600, false, -5, 1000, 0},
    };
    for (const auto& c : cases) {
        PartialGuard g(c.durationS);
        EXPECT_DOUBLE_EQ(g.safeEndS(c.complete, c.contiguous, c.size), c.expected) << c.name;
    }
}

TEST(PartialGuard, HoldsBelowFourAndReleasesAtThirty)
{
    // 7200 s over 7200000 bytes: safe end = bytes/1000 - 87.
    const qint64 size = 7'200'000;
    // Turns that formula round so the steps can be written in seconds: 3513 becomes 3600000 bytes,
    // half the file.
    auto bytesFor = [](double safeEnd) { return qint64((safeEnd + 87) * 1000); };
    PartialGuard g(7200);
    struct Step
    {
        double safeEnd;
        double position;
        bool complete;
        std::optional<bool> expected;
        bool holding;
    };
    // check answers true when a hold begins, false when it ends and nullopt when nothing changes.
    // The wide gap between holding at 3 s and releasing at 30 s means a released film has time to
    // play before it can be held again.
    const Step steps[] = {
        {3520, 3510, false, std::nullopt, false}, // 10 s margin: plays on
        {3513, 3510, false, true, true},          // 3 s: hold
        {3513, 3510, false, std::nullopt, true},  // still held, no repeat
        {3530, 3510, false, std::nullopt, true},  // 20 s: still held
        {3539.9, 3510, false, std::nullopt, true},
        {3540, 3510, false, false, false},        // 30 s: release
        {3545, 3510, false, std::nullopt, false}, // 35 s: plays on
        {3513, 3510, false, true, true},
        {3513, 3510, true, false, false},     // completion releases at any margin
        {0, 7199, true, std::nullopt, false}, // complete never holds
    };
    int i = 0;
    for (const auto& s : steps) {
        EXPECT_EQ(g.check(s.complete, bytesFor(s.safeEnd), size, s.position), s.expected)
            << "step " << i;
        EXPECT_EQ(g.holding(), s.holding) << "step " << i;
        ++i;
    }
}

TEST(StartFrames, ByMillisecondsLeft)
{
    struct Case
    {
        qint64 msLeft;
        bool introOn;
        const char* text;
    };
    // From 1 to 3000 ms the number is the seconds left, rounded up, so 1001 gives 2. Above that,
    // with the intro on, t fits (7500 - msLeft) / 4500 with a floor of 0: 5700 gives 1800 / 4500 =
    // 0.40.
    const Case cases[] = {
        {0, true, "StartPhase.done t=0.00 n=0"},
        {-500, false, "StartPhase.done t=0.00 n=0"},
        {1, true, "StartPhase.countdown t=0.00 n=1"},
        {1000, true, "StartPhase.countdown t=0.00 n=1"},
        {1001, false, "StartPhase.countdown t=0.00 n=2"},
        {2000, true, "StartPhase.countdown t=0.00 n=2"},
        {2001, true, "StartPhase.countdown t=0.00 n=3"},
        {3000, true, "StartPhase.countdown t=0.00 n=3"},
        {3001, false, "StartPhase.waiting t=0.00 n=0"},
        {3001, true, "StartPhase.intro t=1.00 n=0"},
        {5250, true, "StartPhase.intro t=0.50 n=0"},
        {5700, true, "StartPhase.intro t=0.40 n=0"},
        {7500, true, "StartPhase.intro t=0.00 n=0"},
        {20000, true, "StartPhase.intro t=0.00 n=0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startFrameAt(c.msLeft, c.introOn).toString(), QString::fromUtf8(c.text))
            << c.msLeft << (c.introOn ? " intro" : "");
}

} // namespace
