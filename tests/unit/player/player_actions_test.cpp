// The player screen at both ends of a title and under its keys: the
// resume offer, remembered tracks, the credits offer, the next episode and
// its countdown, seeking inside the downloaded part and the toast, on the
// virtual clock with a scripted player and the real router.
#include "nav/router.h"
#include "player_rig.h"
#include "state/prefs_entries.h"
#include "support/qt_print.h"
#include "ui/player/player_controls_state.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using namespace std::chrono_literals;

// Runs the whole player screen with a scripted player, the rig's virtual clock and a real router,
// and checks what reaches the player, the saved positions, the preferences and the route. A test
// adds jobs and preferences, opens a screen through Screen::open, feeds it player reports with
// change and then moves the clock. Much of the screen's work waits for the first known duration,
// so the order of those reports matters. Navigation and other queued work is finished by
// advance(0), which is why route checks follow it.
TrackOption track(const char* id, const char* lang, const char* label = "")
{
    TrackOption t;
    t.id = QString::fromLatin1(id);
    t.label = QString::fromUtf8(label);
    t.language = QString::fromLatin1(lang);
    return t;
}

// Declared before any screen in a test, so the rig and the router outlive the screen that points
// to them.
struct Screen
{
    PlayerRig rig;
    Router router{[] { return RedirectInputs{.signedIn = true}; }};

    DownloadJob episode(qint64 id, int season, int number, double durationS = 2400,
                        const char* name = "")
    {
        DownloadJob j = rig.film(id, true, true, durationS);
        // film has already added its own version of the job, so that is taken out and the changed
        // one put in; otherwise the engine would hold a film instead of an episode.
        rig.engine->list.pop_back();
        j.file.kind = QStringLiteral("show");
        // Title 3 is also the page that open starts from and the key "3" under which the track
        // choice is remembered.
        j.file.titleId = 3;
        j.file.titleName = QStringLiteral("Show");
        j.file.seasonNumber = season;
        j.file.episodeNumber = number;
        j.file.episodeName = QString::fromUtf8(name);
        rig.engine->list.push_back(j);
        return j;
    }
    std::unique_ptr<PlayerScreenState> open(qint64 id, QVariant start = {})
    {
        // Puts the title page below the player, so the depth is 2 while playing. Leaving then has
        // a page to return to, and a replaced episode keeps the depth at 2.
        router.go(QStringLiteral("/title/3"));
        router.push(QStringLiteral("/play/%1").arg(id));
        // The registry is current only while the screen is set up and is cleared again before the
        // clock runs.
        reg::Registry::setCurrent(rig.registry.get());
        auto s = std::make_unique<PlayerScreenState>();
        s->setMediaFileId(id);
        // With no start value a saved position can raise the resume prompt, as PlayerResume shows.
        // Most other tests pass 0.0 to start at the beginning.
        s->setStartValue(start);
        s->setRouter(&router);
        s->initState();
        reg::Registry::setCurrent(nullptr);
        rig.clock->advance(0);
        return s;
    }
    const AppPrefs& prefs() { return rig.registry->holder(prefsProvider).state(); }
    void setPrefs(const std::function<void(AppPrefs&)>& f)
    {
        rig.registry->holder(prefsProvider).update([&](const AppPrefs& p) {
            // Changes a copy and hands it back, so the holder receives a whole new value and the
            // old one stays as it was.
            AppPrefs n = p;
            f(n);
            return n;
        });
    }
};

TEST(PlayerResume, StartOverBeforeTheDurationStartsAtZeroAndResumeSeeksAfterIt)
{
    for (const bool fromSaved : {false, true}) {
        for (const bool durationFirst : {false, true}) {
            Screen t;
            t.rig.film(5);
            // Stopped at 50 s of 120 s, far enough from both ends for the prompt to appear.
            t.rig.watch().savePosition(5, 50, 120);
            auto screen = t.open(5);
            ASSERT_TRUE(screen->askResume());
            EXPECT_EQ(screen->resumeTitle(), QString("Film 5"));
            // The answer and the duration can arrive in either order, and play must wait for both.
            // With the duration known, resume starts at once; without it, the later report does.
            auto* p = t.rig.player();
            if (durationFirst)
                p->change({.duration = 120s});
            EXPECT_EQ(p->plays, 0) << "paused under the prompt";
            screen->resume(fromSaved);
            EXPECT_FALSE(screen->askResume());
            if (!durationFirst) {
                EXPECT_EQ(p->plays, 0) << "not before the duration";
                p->change({.duration = 120s});
            }
            EXPECT_EQ(p->plays, 1) << fromSaved << durationFirst;
            // Starting over makes no seek at all, not a seek to 0.
            EXPECT_EQ(p->seeks, fromSaved ? QList<Millis>{50s} : QList<Millis>{})
                << fromSaved << durationFirst;
        }
    }
}

TEST(PlayerTracks, RememberingOneHalfKeepsTheOther)
{
    Screen t;
    t.episode(20, 1, 1);
    auto screen = t.open(20);
    t.setPrefs([](AppPrefs& p) { p.trackChoices.insert("3", TrackChoice{"fra", "eng"}); });
    // nullopt leaves that half as it was, while the Off option is a real choice and is stored as
    // "off".
    screen->rememberTracks(std::nullopt, TrackOption::off());
    EXPECT_EQ(t.prefs().trackChoices.value("3"), (TrackChoice{"fra", "off"}));
    screen->rememberTracks(track("2", "deu"), std::nullopt);
    EXPECT_EQ(t.prefs().trackChoices.value("3"), (TrackChoice{"deu", "off"}));
    TrackOption unnamed = track("3", "");
    // track always sets a language, so the missing one has to be made by hand.
    unnamed.language.reset();
    screen->rememberTracks(unnamed, track("5", "tha"));
    EXPECT_EQ(t.prefs().trackChoices.value("3"), (TrackChoice{"deu", "tha"}))
        << "an audio track without a language keeps the remembered one";
}

TEST(PlayerTracks, AppliedOnceAfterTheDurationAndATrackReport)
{
    struct Case
    {
        const char* name;
        std::optional<TrackChoice> remembered;
        SubtitlePref app;
        std::optional<QString> audio; // picked, none when not changed
        QString subtitle;
    };
    const Case cases[] = {
        {"a remembered off beats the app's en", TrackChoice{std::nullopt, "off"}, SubtitlePref::En,
         std::nullopt, "no"},
        {"the app's en without a choice", std::nullopt, SubtitlePref::En, std::nullopt, "s-en"},
        {"a remembered language", TrackChoice{"jpn", "tha"}, SubtitlePref::Off, "a-ja", "s-th"},
        {"a choice without sub falls back to the app", TrackChoice{"jpn", std::nullopt},
         SubtitlePref::Th, "a-ja", "s-th"},
    };
    // The subtitle comes from the remembered choice first and from the app's setting when the
    // choice has none. The audio changes only for a remembered language: jpn picks a-ja, and
    // without one the player keeps a-en.
    for (const Case& c : cases) {
        Screen t;
        t.episode(21, 1, 2);
        // Set before open, so the choice is there when the screen first applies it.
        t.setPrefs([&](AppPrefs& p) {
            p.subtitlePref = c.app;
            if (c.remembered)
                p.trackChoices.insert("3", *c.remembered);
        });
        auto screen = t.open(21);
        auto* p = t.rig.player();
        const QList<TrackOption> audio{track("a-en", "eng"), track("a-ja", "jpn")};
        const QList<TrackOption> subs{TrackOption::off(), track("s-en", "eng"),
                                      track("s-th", "tha")};
        // The tracks come first here, so a pick at this point would mean that the screen did not
        // wait for the duration.
        p->change({.audioTracks = audio, .subtitleTracks = subs, .audioId = QString("a-en")});
        EXPECT_TRUE(p->subtitlePicks.isEmpty()) << c.name << ": not before the duration";
        p->change({.duration = 2400s});
        ASSERT_EQ(p->subtitlePicks.size(), 1) << c.name;
        EXPECT_EQ(p->subtitlePicks[0].id, c.subtitle) << c.name;
        EXPECT_EQ(p->audioPicks.isEmpty() ? std::nullopt : std::optional(p->audioPicks[0].id),
                  c.audio)
            << c.name;
        // A second track report must not pick again, or it would undo a track chosen by hand in
        // the meantime.
        p->change({.position = 5s, .audioTracks = audio});
        EXPECT_EQ(p->subtitlePicks.size(), 1) << c.name << ": once";
    }
}

TEST(PlayerCredits, TheOfferWindowFromTheFirstDurationToTheLastSeconds)
{
    struct Case
    {
        const char* name;
        double durationS;
        QList<Chapter> chapters;
        double positionS;
        bool completed;
        bool shows;
    };
    // For 1200 s the offer runs from 1080 to 1198.5, both included. In the chapter rows the
    // credits start at 6500; without the chapter they would start at 6840, so showing the offer at
    // 6600 proves that the chapter was used.
    const Case cases[] = {
        {"1199 s never", 1199, {}, 1190, false, false},
        {"1200 s from 1080", 1200, {}, 1080, false, true},
        {"1200 s not at 1079", 1200, {}, 1079, false, false},
        {"not in the last 1.5 s", 1200, {}, 1198.6, false, false},
        {"at 1.5 s before the end", 1200, {}, 1198.5, false, true},
        {"not once completed", 1200, {}, 1100, true, false},
        {"a credits chapter moves it",
         7200,
         {{0, "Opening"}, {6500, "End Credits"}},
         6600,
         false,
         true},
        {"before that chapter it hides",
         7200,
         {{0, "Opening"}, {6500, "End Credits"}},
         6490,
         false,
         false},
    };
    for (const Case& c : cases) {
        Screen t;
        t.rig.film(30, true, true, c.durationS);
        auto screen = t.open(30, 0.0);
        auto* p = t.rig.player();
        // In place before the duration is reported. chapters() is a coroutine, so advance(0) gives
        // its answer time to arrive before the position is judged.
        p->chapterList = c.chapters;
        p->change({.duration = Millis{qint64(c.durationS * 1000)}});
        t.rig.clock->advance(0);
        p->change({.position = Millis{qint64(c.positionS * 1000)}, .completed = c.completed});
        EXPECT_EQ(screen->showSkipCredits(), c.shows) << c.name;
    }
}

TEST(PlayerCredits, SkippingAFilmSavesItWatchedAndLeavesAnEpisodeGoesOn)
{
    {
        Screen t;
        t.rig.film(31, true, true, 1200);
        auto screen = t.open(31, 0.0);
        auto* p = t.rig.player();
        // Past the credits start of 1080, so skipping is on offer. With no next episode the skip
        // marks the film watched and goes back.
        p->change({.position = 1100s, .duration = 1200s});
        screen->skipCredits();
        t.rig.clock->advance(0);
        EXPECT_TRUE(t.rig.watch().get(31)->completed);
        EXPECT_EQ(t.router.location(), QString("/title/3")) << "back to where it came from";
    }
    {
        Screen t;
        t.episode(41, 1, 1);
        t.episode(42, 1, 2);
        auto screen = t.open(41, 0.0);
        // 2300 s is past the credits start of 2280 but before 2328, where the countdown would
        // begin, so the move comes from the skip alone.
        t.rig.player()->change({.position = 2300s, .duration = 2400s});
        screen->skipCredits();
        t.rig.clock->advance(0);
        EXPECT_TRUE(t.rig.watch().get(41)->completed);
        EXPECT_EQ(t.router.location(), QString("/play/42?start=0"));
        // Still 2: the new episode replaces the old one above the title page, so going back does
        // not pass through episodes already seen.
        EXPECT_EQ(t.router.depth(), 2);
    }
}

TEST(PlayerNext, TheCountdownStartsNearTheEndAndMovesOnAfterTenSeconds)
{
    struct Case
    {
        double durationS;
        double startsAtS;
    };
    // For 2400 s the countdown begins 72 s before the end, which is 3 %. For 600 s, 3 % would be
    // 18 s, but it begins 30 s before the end.
    for (const Case c : {Case{2400, 2328}, Case{600, 570}}) {
        Screen t;
        t.episode(50, 1, 1, c.durationS);
        t.episode(51, 1, 2, c.durationS, "Second");
        auto screen = t.open(50, 0.0);
        ASSERT_TRUE(screen->nextJob());
        EXPECT_EQ(screen->nextLabel(), QString("Next episode: S01E02 (N)"));
        EXPECT_EQ(screen->upNextLabel(), QString("S01E02 \u00B7 Second"));
        auto* p = t.rig.player();
        // Both sides of the threshold are tried: one millisecond earlier must not start the
        // countdown.
        const Millis at{qint64(c.startsAtS * 1000)};
        p->change({.position = at - 1ms, .duration = Millis{qint64(c.durationS * 1000)}});
        EXPECT_FALSE(screen->countdown()) << c.durationS;
        p->change({.position = at});
        ASSERT_EQ(screen->countdown(), 10) << c.durationS;
        // One step a second: after 9 s it shows 1, and the tenth second sets leaving. The route
        // itself changes with the queued work after that.
        t.rig.clock->advance(9000);
        EXPECT_EQ(screen->countdown(), 1);
        EXPECT_EQ(t.router.location(), QString("/play/50"));
        t.rig.clock->advance(1000);
        EXPECT_TRUE(screen->leaving());
        t.rig.clock->advance(0);
        EXPECT_EQ(t.router.location(), QString("/play/51?start=0"));
        EXPECT_EQ(t.router.depth(), 2) << "a replacement, never a second push";
        EXPECT_TRUE(t.rig.watch().get(50)->completed);
        // Asking again while already leaving must not navigate a second time, even after a further
        // 15 s.
        screen->goNext();
        t.rig.clock->advance(15000);
        EXPECT_EQ(t.router.depth(), 2) << "once";
        EXPECT_TRUE(t.rig.watch().get(50)->completed)
            << "no later tick of the still playing picture undoes the end";
    }
}

TEST(PlayerNext, DismissedForGoodAndNeverForShortOrLastEpisodes)
{
    {
        Screen t;
        t.episode(60, 1, 1, 600);
        t.episode(61, 1, 2, 600);
        auto screen = t.open(60, 0.0);
        auto* p = t.rig.player();
        // 580 s is past the 570 s threshold for a 600 s episode.
        p->change({.position = 580s, .duration = 600s});
        ASSERT_EQ(screen->countdown(), 10);
        t.rig.clock->advance(3000);
        screen->dismissUpNext();
        EXPECT_FALSE(screen->countdown());
        t.rig.clock->advance(20000);
        EXPECT_EQ(t.router.location(), QString("/play/60")) << "the timer stopped";
        // Goes back before the threshold and crosses it again, which would start a new countdown
        // if the dismissal were not remembered.
        p->change({.position = 100s});
        p->change({.position = 590s});
        EXPECT_FALSE(screen->countdown()) << "the offer does not come back";
    }
    {
        Screen t;
        t.episode(62, 1, 1, 60);
        t.episode(63, 1, 2, 60);
        auto screen = t.open(62, 0.0);
        // Only 1 s is left and a next episode exists, so the short running time is what prevents
        // the countdown.
        t.rig.player()->change({.position = 59s, .duration = 60s});
        EXPECT_FALSE(screen->countdown()) << "60 s is too short";
    }
    {
        Screen t;
        t.episode(64, 1, 9, 600);
        t.episode(65, 1, 10, 600);
        // back() is job 65, just added. Its status has to change before open looks for the next
        // episode.
        t.rig.engine->list.back().status = DownloadStatus::queued;
        auto screen = t.open(64, 0.0);
        EXPECT_FALSE(screen->nextJob()) << "a queued episode is not offered";
        t.rig.player()->change({.position = 590s, .duration = 600s});
        EXPECT_FALSE(screen->countdown());
    }
}

TEST(PlayerSeek, APartialFileHoldsTheSeekInsideWithTheToast)
{
    Screen t;
    const DownloadJob job = t.rig.film(70, false, true, 3600);
    // Safe end 1800 s: 1000 bytes a second and the 51 s margin.
    t.rig.engine->contiguous[job.id] = (1800 + 51) * 1000;
    auto screen = t.open(70, 0.0);
    auto* p = t.rig.player();
    p->change({.duration = 3600s});
    // Asks for 3000 s, past the safe end of 1800 s. The seek is moved to 1795 s, 5 s inside that
    // end, so playback does not land right on the edge.
    screen->seekTo(50 * 60 * 1000);
    EXPECT_EQ(p->seeks.back(), Millis{(29 * 60 + 55) * 1000});
    EXPECT_EQ(screen->toastText(), QString("That part hasn't downloaded yet"));
    // The toast lasts 1400 ms: it is still there after 1399 and gone with the next one.
    t.rig.clock->advance(1399);
    EXPECT_TRUE(screen->toastText());
    t.rig.clock->advance(1);
    EXPECT_FALSE(screen->toastText());
    screen->seekTo(600 * 1000);
    EXPECT_EQ(p->seeks.back(), 600s);
    EXPECT_FALSE(screen->toastText());
    // A relative skip past the edge goes the same way.
    p->change({.position = 1790s});
    // 1790 s plus 60 s is 1850 s, again past 1800, so it lands on the same 1795 s.
    screen->skipBy(60000);
    EXPECT_EQ(p->seeks.back(), 1795s);
}

TEST(PlayerSubtitles, CyclingWrapsToOffAndRemembersIt)
{
    Screen t;
    t.episode(80, 1, 1);
    auto screen = t.open(80, 0.0);
    auto* p = t.rig.player();
    p->change({.duration = 2400s});
    // The track list still holds Off alone, so the cycle picks Off, which is also remembered for
    // the title.
    screen->cycleSubtitles();
    EXPECT_EQ(screen->toastText(), QString("Subtitles: Off")) << "no tracks: Off again";
    p->change(
        {.subtitleTracks = QList<TrackOption>{TrackOption::off(), track("s-th", "tha", "Thai")}});
    ASSERT_EQ(p->subtitlePicks.size(), 2) << "the tracks arrived: the remembered off applies";
    EXPECT_EQ(p->subtitlePicks.back().id, QString("no"));
    // Reports Thai as the current track, the last in the list, so the next step has to wrap round.
    p->change({.subtitleId = QString("s-th")});
    screen->cycleSubtitles();
    EXPECT_EQ(p->subtitlePicks.back().id, QString("no")) << "from the last track to Off";
    EXPECT_EQ(t.prefs().trackChoices.value("3").sub, QString("off"));
    // Starts from Off, so the pick just made must have become the current one. What is remembered
    // is the language tha, not the id s-th, as ids can differ between episodes.
    screen->cycleSubtitles();
    EXPECT_EQ(screen->toastText(), QString("Subtitles: Thai"));
    EXPECT_EQ(t.prefs().trackChoices.value("3").sub, QString("tha"));
}

TEST(PlayerKeysOnScreen, KeysPokeTheBarRepeatAndCloseOneThingAtATime)
{
    Screen t;
    t.rig.film(90);
    auto screen = t.open(90, 0.0);
    auto* p = t.rig.player();
    p->change({.position = 20s, .duration = 120s});
    PlayerControlsState controls;
    controls.setPlayback(p);
    // The QML engine makes this call once the properties are set. The test makes it by hand, after
    // setPlayback and before the screen gets the controls.
    controls.componentComplete();
    screen->setControls(&controls);
    t.rig.clock->advance(3000);
    ASSERT_FALSE(controls.shown()) << "playing: the bar hid after 3 s";

    EXPECT_FALSE(screen->onKey(Qt::Key_Q, 0, false, false)) << "Q is left to others";
    EXPECT_TRUE(controls.shown()) << "but it showed the bar";

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(screen->onKey(Qt::Key_Right, 0, i > 0, false));
    // A skip is 10 s from the position the last one reached: 20 to 30, 40 and 50. The scripted
    // player must therefore move its position on a seek.
    EXPECT_EQ(p->seeks, (QList<Millis>{30s, 40s, 50s})) << "a held Right keeps skipping";
    p->change({.volume = 90.0});
    // Started from 90, three repeats must stop at 100 and not go beyond it.
    for (int i = 0; i < 3; ++i)
        screen->onKey(Qt::Key_Up, 0, true, false);
    EXPECT_EQ(p->state().volume, 100) << "up to 100";

    t.rig.clock->advance(0);
    // true in the list is a switch to full screen, false a switch back. The screen is in full
    // screen by now, so the first Escape has that to close.
    ASSERT_EQ(t.rig.window->calls, std::vector<bool>{true});
    EXPECT_TRUE(screen->onKey(Qt::Key_Escape, 0, false, false));
    t.rig.clock->advance(0);
    EXPECT_EQ(t.rig.window->calls, (std::vector<bool>{true, false})) << "first full screen";
    // The player is still open, so one press closes one thing and the second leaves the page.
    EXPECT_EQ(t.router.depth(), 2);
    EXPECT_TRUE(screen->onKey(Qt::Key_Escape, 0, false, false));
    t.rig.clock->advance(0);
    EXPECT_EQ(t.router.depth(), 1) << "then the player";
}

} // namespace
} // namespace ombla::test
