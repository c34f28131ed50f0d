// The player screen's opening, saving cadence, events, close and the
// downloaded edge, on the virtual clock with a scripted player.
#include "player_rig.h"
#include "services/now_playing.h"
#include "state/prefs_entries.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ombla::test {
namespace {

using namespace std::chrono_literals;

// Collects the payloads of one event type in queue order. An item without a type compares as an
// empty string, and one without a payload gives an empty object, so neither throws.
std::vector<Json> eventsOf(const EventQueue& q, const char* type)
{
    std::vector<Json> out;
    const Json& items = q.items();
    for (const auto& e : items)
        if (e.value("type", "") == type)
            out.push_back(e.value("payload", Json::object()));
    return out;
}

// Id 1 has no job at all, id 2 is unfinished with no bytes, and id 3 is completed but has no file
// on disk. Each must stop before the factory is called.
TEST(PlayerOpen, WhatCannotPlayGetsItsMessageAndNoPlayer)
{
    PlayerRig rig;
    rig.film(2, /*completed*/ false); // nothing contiguous yet: cannot play
    rig.film(3, true, /*fileOnDisk*/ false);
    struct Case
    {
        qint64 id;
        const char* message;
    };
    const Case cases[] = {
        {1, "This video isn't downloaded yet."},
        {2, "It's still downloading, it'll be ready to watch soon."},
        {3, "The video file is missing. It may have been moved or deleted, try downloading it "
            "again."},
    };
    for (const auto& c : cases) {
        auto screen = rig.open(c.id);
        EXPECT_FALSE(screen->hasPlayer()) << c.id;
        EXPECT_EQ(screen->errorText(), QString::fromUtf8(c.message)) << c.id;
    }
    EXPECT_TRUE(rig.made.isEmpty());
    const auto errors = eventsOf(*rig.queue, "playback_error");
    ASSERT_EQ(errors.size(), 1u) << "only the missing file is reported";
    EXPECT_EQ(errors[0]["error"], "file_missing");
    EXPECT_EQ(errors[0]["media_file_id"], 3);
    // Film 2 was added first, so index 1 is film 3.
    EXPECT_EQ(errors[0]["path"], rig.engine->list[1].destPath.toStdString());
}

TEST(PlayerOpen, GrowingFilePlaysItsPartWithSideCarsOfTheFinishedName)
{
    PlayerRig rig;
    const DownloadJob job = rig.film(4, false, true, 3600);
    // Half of 3600000 bytes is 1800000, which covers the first 1800 s.
    rig.engine->contiguous[job.id] = job.file.size / 2; // half: enough from 0
    // The subtitle carries the finished film's name, while the video on disk still has the suffix
    // of an unfinished download.
    QFile side(rig.dir.filePath("Film4.en.srt"));
    ASSERT_TRUE(side.open(QIODevice::WriteOnly));
    side.close();
    // The volume is set before opening because the factory receives it when the player is made.
    rig.registry->holder(prefsProvider).update([](const AppPrefs& p) {
        AppPrefs n = p;
        n.volume = 35;
        return n;
    });
    auto screen = rig.open(4);
    ASSERT_TRUE(screen->hasPlayer()) << screen->errorText().toStdString();
    EXPECT_EQ(rig.player()->source, job.destPath + ".omblapart");
    ASSERT_EQ(rig.player()->externals.size(), 1);
    EXPECT_EQ(rig.player()->externals[0].label, QString("English"));
    EXPECT_EQ(rig.player()->startVolume, 35);
    EXPECT_TRUE(screen->partialChip());
    // The downloaded 1800 s less 51 s of reserve gives a safe end of 1749 s.
    EXPECT_DOUBLE_EQ(screen->safeEndS(), 1800 - (36 + 15));
    // 2000 lies beyond the safe end, so it is pulled back to 5 s before it, to 1744. A position
    // inside the part, such as 10, is returned as it is.
    EXPECT_EQ(screen->clampToDownloaded(2000), 1749 - 5);
    EXPECT_EQ(screen->clampToDownloaded(10), 10);
    // The safe end itself may still play. Half a second more may not, and neither may NaN, which
    // would slip through a careless comparison.
    EXPECT_TRUE(screen->canPlayAt(1749));
    EXPECT_FALSE(screen->canPlayAt(1749.5));
    EXPECT_FALSE(screen->canPlayAt(std::nan("")));
    EXPECT_EQ(rig.window->calls, std::vector<bool>{true});
}

TEST(PlayerOpen, StartPositionAndResumePrompt)
{
    struct Case
    {
        const char* name;
        std::optional<double> savedS; // of 120
        QVariant start;
        bool prompt;
        // Milliseconds. No value means that the prompt holds the start back, while 0 means playing
        // from the beginning.
        std::optional<qint64> pendingMs;
    };
    // A prompt needs a saved position past 30 s and not past 95 % of the film: 50 of 120
    // qualifies, 20 is too early, and 118 is about 98 %. Route starts are rounded to the nearest
    // millisecond, so 12.3456 s becomes 12346.
    const Case cases[] = {
        {"nothing saved", std::nullopt, {}, false, 0},
        {"start=0 beats a resumable position", 50, 0.0, false, 0},
        {"20 s is not past 30 s", 20, {}, false, 0},
        {"resumable", 50.0004, {}, true, std::nullopt},
        {"past 95 %", 118, {}, false, 0},
        {"route start", std::nullopt, 12.3456, false, 12346},
        {"negative start", std::nullopt, -4.0, false, 0},
        {"infinite start is none", std::nullopt, std::numeric_limits<double>::infinity(), false, 0},
        {"huge start is capped", std::nullopt, 1e30, false, 1099511627776},
    };
    for (const auto& c : cases) {
        // A rig of its own keeps one row's saved position from affecting the next.
        PlayerRig rig;
        rig.film(5);
        if (c.savedS)
            rig.watch().savePosition(5, *c.savedS, 120);
        auto screen = rig.open(5, c.start);
        EXPECT_EQ(screen->askResume(), c.prompt) << c.name;
        EXPECT_EQ(screen->pendingStart() ? std::optional(screen->pendingStart()->count())
                                         : std::nullopt,
                  c.pendingMs)
            << c.name;
        // Once the duration is known the pending start seeks and plays.
        rig.player()->change({.duration = 120s});
        EXPECT_EQ(rig.player()->plays, c.prompt ? 0 : 1) << c.name;
        // A pending start of 0 plays without a seek, so seeks must stay empty in that case as well
        // as under the prompt.
        if (c.pendingMs && *c.pendingMs > 0)
            EXPECT_EQ(rig.player()->seeks, QList<Millis>{Millis{*c.pendingMs}}) << c.name;
        else
            EXPECT_TRUE(rig.player()->seeks.isEmpty()) << c.name;
    }
}

TEST(PlayerSaving, TicksCountWhilePausedAndPushOnEveryThird)
{
    PlayerRig rig;
    rig.film(6);
    auto screen = rig.open(6);
    auto* p = rig.player();
    p->change({.duration = 120s}); // plays from 0
    p->pause();                    // paused: save and push at once
    rig.clock->advance(0);
    ASSERT_EQ(rig.api->pushes.size(), 1u);
    rig.clock->advance(5000); // tick 1 while paused: nothing
    EXPECT_EQ(rig.api->pushes.size(), 1u);
    p->play();
    std::vector<double> saved;
    // Tick t comes 5000 ms after the one before, with the position set to (t - 1) * 5 s, so tick 2
    // saves 5 and tick 8 saves 35.
    for (int t = 2; t <= 8; ++t) {
        // Moved without a notice, so it is the tick that saves the position.
        p->quietPosition(Millis{(t - 1) * 5000});
        rig.clock->advance(5000);
        saved.push_back(rig.watch().get(6)->positionS);
    }
    EXPECT_EQ(saved, (std::vector<double>{5, 10, 15, 20, 25, 30, 35}));
    // Pushes on ticks 3 and 6 of the screen's life (and the pause's).
    ASSERT_EQ(rig.api->pushes.size(), 3u);
    // Tick 3 finds 10 s and tick 6 finds 25 s. If the paused tick had not counted, the pushes
    // would fall on ticks 4 and 7 with 15 and 30.
    EXPECT_EQ(rig.api->pushes[1].positionS, 10);
    EXPECT_EQ(rig.api->pushes[2].positionS, 25);
    p->quietPosition(37s);
    // A pause pushes at once, without waiting for tick 9.
    p->pause();
    rig.clock->advance(0);
    ASSERT_EQ(rig.api->pushes.size(), 4u);
    EXPECT_EQ(rig.api->pushes[3].positionS, 37);
}

TEST(PlayerSaving, NothingIsSavedUnderTheResumePrompt)
{
    PlayerRig rig;
    rig.film(7);
    // 50 s of 120 is enough to raise the prompt.
    rig.watch().savePosition(7, 50, 120);
    const auto before = rig.watch().get(7);
    auto screen = rig.open(7);
    ASSERT_TRUE(screen->askResume());
    auto* p = rig.player();
    p->change({.position = 3s, .duration = 120s, .playing = true});
    // Long enough for three ticks, the third of which would push if the prompt did not hold saving
    // back.
    rig.clock->advance(15000);
    p->pause();
    rig.clock->advance(0);
    EXPECT_EQ(rig.watch().get(7)->positionS, before->positionS);
    EXPECT_TRUE(rig.api->pushes.empty());
    // Destroying the screen without leave() takes the closing path.
    screen.reset();
    rig.clock->advance(0);
    EXPECT_EQ(rig.watch().get(7)->positionS, 50) << "nor at close";
    EXPECT_EQ(rig.api->pushes.size(), 1u) << "but the close always pushes";
}

TEST(PlayerEvents, StartedOnceAndEachNewErrorOnce)
{
    PlayerRig rig;
    rig.film(8);
    auto screen = rig.open(8);
    auto* p = rig.player();
    p->change({.duration = 120s});
    p->pause();
    p->play();
    // The address and what follows it must not reach the event, which keeps only the words before
    // it.
    p->change({.error = "loading failed for http://127.0.0.1:4567/x/tok/video.mkv"});
    // A notice with the error text unchanged, which must not report the same error again.
    p->change({.buffering = true});
    p->change({.error = "stream_ended_early"});
    const auto started = eventsOf(*rig.queue, "playback_started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["name"], "Film 8");
    const auto errors = eventsOf(*rig.queue, "playback_error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0]["error"], "loading failed for");
    EXPECT_EQ(errors[1]["error"], "stream_ended_early");
}

TEST(PlayerClose, BackAfterPlayingReportsHistoryAndDoesNotSaveAgain)
{
    PlayerRig rig;
    rig.film(9);
    auto screen = rig.open(9, 10.0);
    auto* p = rig.player();
    p->change({.duration = 120s}); // seeks to 10 s and plays
    // Eight ticks of 5 s carry the position from 10 to 50 s.
    for (int t = 1; t <= 8; ++t) {
        p->quietPosition(Millis{10'000 + t * 5000});
        rig.clock->advance(5000);
    }
    ASSERT_EQ(rig.watch().get(9)->positionS, 50);
    // 2 s past the last save and without a notice, so a save at closing would show as 52.
    p->quietPosition(52s);
    screen->leave(); // the screen's own back step
    screen.reset();
    rig.clock->advance(0);
    EXPECT_EQ(rig.watch().get(9)->positionS, 50) << "the last tick's save stands";
    ASSERT_EQ(rig.api->history.size(), 1u);
    EXPECT_EQ(rig.api->history[0]["from_s"], 10.0);
    EXPECT_EQ(rig.api->history[0]["to_s"], 52.0);
    const auto stopped = eventsOf(*rig.queue, "playback_stopped");
    ASSERT_EQ(stopped.size(), 1u);
    // Watched time is 8 ticks of 5 s, not the 42 s between the start and the final position.
    EXPECT_EQ(stopped[0]["watched_s"], 40);
    EXPECT_EQ(stopped[0]["position_s"], 52.0);
    EXPECT_FALSE(rig.registry->holder(nowPlayingProvider).state());
    EXPECT_TRUE(rig.made[0]->disposed);
    EXPECT_EQ(rig.window->calls, (std::vector<bool>{true, false}));
}

TEST(PlayerClose, VolumeIsKeptUnlessMuted)
{
    for (const bool muted : {false, true}) {
        PlayerRig rig;
        rig.film(10);
        auto screen = rig.open(10);
        auto* p = rig.player();
        p->change({.duration = 120s, .volume = 42.0, .muted = muted});
        screen.reset();
        rig.clock->advance(0);
        // The muted run keeps 100, the value before opening, so 42 is stored only when the sound
        // was on.
        EXPECT_EQ(rig.registry->holder(prefsProvider).state().volume, muted ? 100 : 42) << muted;
        // A close without leaving saves the position first.
        EXPECT_TRUE(rig.watch().get(10).has_value());
    }
}

TEST(PlayerEnd, CompletedSavesTheEndAndLeaves)
{
    PlayerRig rig;
    rig.film(11);
    auto screen = rig.open(11);
    auto* p = rig.player();
    p->change({.duration = 120s});
    // The position stays short of the end, so the 120 saved below has to come from the duration.
    p->quietPosition(119s);
    p->change({.completed = true});
    EXPECT_TRUE(screen->leaving());
    EXPECT_TRUE(rig.watch().get(11)->completed);
    EXPECT_EQ(rig.watch().get(11)->positionS, 120);
}

TEST(PlayerRebuild, OnlyWhenAShownValueChanges)
{
    PlayerRig rig;
    rig.film(12);
    auto screen = rig.open(12);
    auto* p = rig.player();
    p->change({.duration = 120s});
    const int before = screen->rebuilds();
    // These go through change(), so the screen is notified ten times and must still not rebuild.
    for (int i = 1; i <= 10; ++i)
        p->change({.position = Millis{i * 200}});
    EXPECT_EQ(screen->rebuilds(), before);
    p->change({.buffering = true});
    EXPECT_EQ(screen->rebuilds(), before + 1);
}

TEST(PlayerGuard, HoldsAtTheEdgeAndResumesAtThirtySeconds)
{
    PlayerRig rig;
    const DownloadJob job = rig.film(13, false, true, 3600);
    // 1000 bytes a second of 3600 s: safe end = bytes / 1000 - 51.
    auto bytesFor = [](double safe) { return qint64((safe + 51) * 1000); };
    // A safe end of 249 s takes (249 + 51) * 1000 = 300000 bytes.
    rig.engine->contiguous[job.id] = bytesFor(249); // plays from 0
    auto screen = rig.open(13);
    ASSERT_TRUE(screen->hasPlayer()) << screen->errorText().toStdString();
    auto* p = rig.player();
    p->change({.duration = 3600s});
    rig.clock->advance(1000);
    EXPECT_FALSE(screen->resumeAfterHold());
    EXPECT_TRUE(screen->partialChip());
    // Only 3 s remain before the safe end, so the next check, a second later, pauses the player.
    p->quietPosition(246s);
    rig.clock->advance(1000);
    EXPECT_TRUE(screen->resumeAfterHold());
    EXPECT_FALSE(screen->partialChip()) << "the hold chip replaces it";
    EXPECT_FALSE(p->state().playing);
    // The position stays at 246 s while the file grows. A safe end of 275 leaves 29 s and keeps
    // the hold, and 276 leaves exactly 30 s, which is enough to resume.
    rig.engine->contiguous[job.id] = bytesFor(275);
    rig.clock->advance(1000);
    EXPECT_TRUE(screen->resumeAfterHold()) << "29 s of margin still holds";
    rig.engine->contiguous[job.id] = bytesFor(276);
    rig.clock->advance(1000);
    EXPECT_FALSE(screen->resumeAfterHold());
    EXPECT_TRUE(p->state().playing);
    // One play at the start and one when the hold ends.
    EXPECT_EQ(p->plays, 2);
}

} // namespace
} // namespace ombla::test
