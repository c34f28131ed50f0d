// The TV overlay's scrub and show rules on the virtual clock, against a
// scripted player: the growing steps and their caps, held keys thinned to
// one step per 90 ms, one seek per scrub (at once on key-up, 650 ms after
// the last action), a cancel that seeks nothing, the committed value held
// for 1200 ms, the hint line and the auto-hide that never hides a pause.
#include "core/scheduler.h"
#include "tv/tv_player_overlay.h"
#include "unit/player/player_rig.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombla::test {
namespace tv_overlay_cases {

struct Overlay
{
    // Declared first, so the virtual clock is there before the player and the state are built and
    // goes away after them.
    ScopedVirtualScheduler clock{1'767'225'600'000};
    ScriptedPlayer player;
    TvPlayerOverlayState state;
    // Seeks arrive in milliseconds, while targets and shown positions are in seconds: a target of
    // 70 is recorded as 70000.
    std::vector<double> seeks;

    // The defaults put a playing file exactly halfway, with room to step both ways.
    explicit Overlay(double positionS = 60, double durationS = 120, bool playing = true)
    {
        // The player has its position and duration before the state is attached to it, so no case
        // starts from an empty player.
        player.change({.position = Millis(qint64(positionS * 1000)),
                       .duration = Millis(qint64(durationS * 1000)),
                       .playing = playing});
        state.setPlayback(&player);
        QObject::connect(&state, &TvPlayerOverlayState::seekTo, &state,
                         [this](double ms) { seeks.push_back(ms); });
    }
};

TEST(TvPlayerOverlay, StepSizesGrowWithTheScrubAndKeepToTheFile)
{
    struct Case
    {
        qint64 elapsedMs;
        double durationS;
        double step;
    };
    // The step grows at 700, 1800 and 3500 ms into the scrub, and each pair of rows checks the
    // last millisecond before a change and the first after it. A duration of 0 means unknown and
    // sets no cap. In a 2400 s file the largest step is held to 120, and a 60 s file stays at 10
    // however long the scrub lasts.
    const Case cases[] = {
        {0, 0, 10},      {699, 0, 10},     {700, 0, 30},      {1799, 0, 30},     {1800, 0, 60},
        {3499, 0, 60},   {3500, 0, 180},   {0, 60, 10},       {5000, 60, 10},    {0, 2400, 10},
        {700, 2400, 30}, {1800, 2400, 60}, {3500, 2400, 120}, {3500, 3600, 180},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrubStep(c.elapsedMs, c.durationS), c.step)
            << c.elapsedMs << " ms into a scrub of a " << c.durationS << " s file";
}

TEST(TvPlayerOverlay, ATargetStaysInsideTheFile)
{
    struct Case
    {
        double positionS, durationS;
        int direction;
        double target;
    };
    // Beyond the end lands a second before it, before the start on 0, and
    // an unreported duration caps nothing.
    const Case cases[] = {{115, 120, 1, 119}, {4, 120, -1, 0}, {100, 0, 1, 110}, {60, 120, 1, 70}};
    for (const Case& c : cases) {
        // A fresh overlay for each row, so no scrub time or earlier target carries over.
        Overlay o(c.positionS, c.durationS);
        o.state.scrub(c.direction);
        EXPECT_EQ(o.state.targetS(), c.target) << c.positionS << " of " << c.durationS;
    }
    // Chapters and credits are set here, yet nothing can be placed on the bar without a duration:
    // no ticks, no time left, and a negative credits position, which means no region.
    Overlay o(100, 0);
    o.state.setChapterList({{50, QStringLiteral("A")}});
    o.state.setCreditsAtS(80);
    o.state.scrub(1);
    EXPECT_EQ(o.state.leftText(), QString());
    EXPECT_TRUE(o.state.ticks().isEmpty());
    EXPECT_LT(o.state.creditsAt(), 0);
    EXPECT_EQ(o.state.knobAt(), 0) << "no duration keeps the knob at the left end";
}

TEST(TvPlayerOverlay, AHeldKeyIsThinnedAndItsStepsGrow)
{
    // At 3600 s the file is long enough for the full 180 s step, and starting at 3000 leaves room
    // to scrub back without reaching 0.
    Overlay o(3000, 3600);
    // Auto-repeat every 30 ms for 4 s after the first press.
    std::vector<std::pair<qint64, double>> accepted; // elapsed, step
    double last = 3000;
    for (qint64 t = 0; t <= 3990; t += 30) {
        // Only the first call is a fresh press; the later ones are marked as auto-repeat and may
        // be dropped.
        o.state.scrub(-1, t > 0);
        // A dropped repeat leaves the target as it was, so a changed target is how an accepted
        // step is recognised.
        if (o.state.targetS() != last) {
            accepted.push_back({t, last - o.state.targetS()});
            last = o.state.targetS();
        }
        o.clock->advance(30);
    }
    ASSERT_FALSE(accepted.empty());
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        const auto [t, step] = accepted[i];
        EXPECT_EQ(step, scrubStep(t, 3600)) << "step at " << t << " ms";
        if (i > 0)
            EXPECT_GE(t - accepted[i - 1].first, 90) << "at most one step per 90 ms";
    }
    EXPECT_EQ(accepted.front().second, 10);
    EXPECT_EQ(accepted.back().second, 180);
    // Repeats come every 30 ms and every third one is taken, at 0, 90 and so on up to 3960 ms,
    // which makes 45.
    EXPECT_EQ(accepted.size(), 45u);
    // 8 steps of 10, 12 of 30, 19 of 60 and 6 of 180 add up to 2660, and 3000 - 2660 = 340.
    EXPECT_EQ(o.state.targetS(), 340);
    EXPECT_TRUE(o.seeks.empty()) << "nothing seeks while the key is held";
    o.state.release();
    EXPECT_EQ(o.seeks, std::vector<double>{340000});
}

TEST(TvPlayerOverlay, EachScrubSeeksOnce)
{
    {
        // A key pressed once and let go commits at once.
        Overlay o;
        o.state.scrub(1);
        o.state.release();
        EXPECT_EQ(o.seeks, std::vector<double>{70000});
        o.clock->advance(2000);
        EXPECT_EQ(o.seeks.size(), 1u) << "the commit timer went with the release";
    }
    {
        // Actions under 650 ms apart add up into one seek 650 ms after the last.
        Overlay o;
        // Presses at 0, 400 and 800 ms, each restarting the 650 ms wait. The loop ends 400 ms
        // after the last one, so 249 ms more is still too early and one further millisecond seeks
        // to 60 + 30 = 90 s.
        for (int i = 0; i < 3; ++i) {
            o.state.scrub(1);
            o.clock->advance(400);
        }
        EXPECT_TRUE(o.seeks.empty());
        EXPECT_EQ(o.state.deltaText(), QStringLiteral("+0:30"));
        o.clock->advance(249);
        EXPECT_TRUE(o.seeks.empty());
        o.clock->advance(1);
        EXPECT_EQ(o.seeks, std::vector<double>{90000});
        EXPECT_FALSE(o.state.scrubbing());
    }
    {
        // Back during a scrub leaves the player and the knob where they were.
        Overlay o;
        o.state.scrub(-1);
        // The sign is the true minus character U+2212, not a hyphen, so a comparison with a plain
        // "-" would fail.
        EXPECT_EQ(o.state.deltaText(), QStringLiteral("\u22120:10"));
        o.state.cancelScrub();
        o.clock->advance(5000);
        // The key-up that follows a cancel finds no scrub to commit and must not seek.
        o.state.release();
        EXPECT_TRUE(o.seeks.empty());
        EXPECT_EQ(o.state.knobAt(), 0.5);
    }
}

TEST(TvPlayerOverlay, TheCommittedValueStandsWhileThePlayerSeeks)
{
    Overlay o(60, 120);
    o.state.scrub(1);
    o.state.release();
    // A seeking player can still report its old place. Showing 61 now would make the knob jump
    // back before the seek lands.
    o.player.change({.position = Millis(61000)}); // still the old place
    EXPECT_EQ(o.state.shownPositionS(), 70);
    EXPECT_EQ(o.state.knobAt(), 70.0 / 120);
    o.state.scrub(1);
    EXPECT_EQ(o.state.targetS(), 80) << "a new scrub starts from the committed value";
    // The cancel drops only the new target of 80; the committed 70 stays in force. No time has
    // passed since the release, so the 1200 ms below count from there.
    o.state.cancelScrub();
    o.clock->advance(1199);
    EXPECT_EQ(o.state.shownPositionS(), 70);
    o.clock->advance(1);
    // With the hold over, the player's own report is shown again, even though it never reached 70.
    EXPECT_EQ(o.state.shownPositionS(), 61);
    EXPECT_EQ(o.state.positionText(), QStringLiteral("1:01"));
}

TEST(TvPlayerOverlay, TheHintLine)
{
    const QString idle = QStringLiteral(
        "Hold left or right to scrub \u00B7 OK plays or pauses \u00B7 Up for audio and subtitles");
    struct Case
    {
        const char* name;
        QList<Chapter> chapters;
        bool scrub, together, buffering;
        QString hint;
    };
    // Rows set several flags to fix the priority: scrubbing beats buffering, and buffering beats
    // the plain together hint. The chapter rows start at 100 s, where a chapter 0.4 s ahead
    // already counts as current and one 0.6 s ahead does not. A blank title falls through to the
    // idle line.
    const Case cases[] = {
        {"a chapter 0.4 s ahead", {{0, "Intro"}, {100.4, "Heist"}}, false, false, false, "Heist"},
        {"a chapter 0.6 s ahead", {{0, "Intro"}, {100.6, "Heist"}}, false, false, false, "Intro"},
        {"a blank title", {{100.4, "  "}}, false, false, false, idle},
        {"scrubbing", {}, true, true, true, "Let go to jump there"},
        {"someone buffers",
         {},
         false,
         true,
         true,
         "Paused for someone buffering \u00B7 it plays again by itself"},
        {"together", {}, false, true, false, "Seeking moves everyone"},
        {"alone", {}, false, false, false, idle},
    };
    for (const Case& c : cases) {
        Overlay o(100, 3600);
        o.state.setChapterList(c.chapters);
        o.state.setTogether(c.together);
        o.state.setOthersBuffering(c.buffering);
        if (c.scrub) {
            o.player.change({.position = Millis(0)});
            o.state.scrub(1);
        }
        EXPECT_EQ(o.state.hint(), c.hint) << c.name;
    }
}

TEST(TvPlayerOverlay, TimeLeftTicksAndCredits)
{
    Overlay o(60, 3600);
    o.state.setChapterList({{0.5, QStringLiteral("Start")},
                            {900, QStringLiteral("Two")},
                            {3599.5, QStringLiteral("End")}});
    o.state.setCreditsAtS(3300);
    // Only the chapter at 900 s remains, at 900 / 3600 = 0.25. The other two lie half a second
    // from the start and from the end.
    EXPECT_EQ(o.state.ticks(), QVariantList{0.25}) << "none within a second of either end";
    EXPECT_EQ(o.state.creditsAt(), 3300.0 / 3600);
    // 3600 - 60 = 3540 s is 59:00. Only the beginning is compared, because the clock time follows
    // it.
    EXPECT_TRUE(o.state.leftText().startsWith(QStringLiteral("59:00 left \u00B7 Ends at ")))
        << o.state.leftText().toStdString();
    o.state.setCreditsAtS(3600);
    EXPECT_LT(o.state.creditsAt(), 0) << "credits at the end draw no region";
}

TEST(TvPlayerOverlay, APauseNeverHides)
{
    Overlay o(60, 120, false);
    // Five times the usual 4 s hide delay, to show that the pause holds the overlay and not a slow
    // timer.
    o.clock->advance(20000);
    EXPECT_TRUE(o.state.isVisible());
    EXPECT_TRUE(o.state.showPause());
    // Playing again starts a full 4 s wait; the 20 s spent paused do not count towards it.
    o.player.change({.playing = true});
    o.clock->advance(3999);
    EXPECT_TRUE(o.state.isVisible());
    o.clock->advance(1);
    EXPECT_FALSE(o.state.isVisible());
    // A scrub shows it again and holds it while it lasts.
    o.state.scrub(1);
    EXPECT_TRUE(o.state.isVisible());
    EXPECT_FALSE(o.state.showPause());
    // The scrub is still open here, so its target keeps priority over the pause symbol.
    o.player.change({.playing = false});
    EXPECT_FALSE(o.state.showPause()) << "no pause symbol over a scrub";
}

} // namespace tv_overlay_cases
} // namespace ombla::test
