// The player's TV bridge on a real libmpv player: the long clip as a film
// and as season 2, episodes 5 ("Pilot") and 6 of a series, with two
// side-car subtitles beside episode 5. The status map before and after
// the file opens, tracks and volume from afar, the TV track menu and the
// question before stopping, what the bridge does with hostile numbers, and
// the next episode's bridge taking over the entry, and a remote's relayed
// commands reaching the player through the bridge; and in TV mode, a
// remote's presses scrubbing through the overlay into one seek.
#include "integration/api/server_client_kit.h"
#include "media_support.h"
#include "nav/router.h"
#include "nav/router_provider.h"
#include "state/prefs_entries.h"
#include "tv/tv_mode.h"
#include "tv/tv_player.h"
#include "tv/tv_player_overlay.h"
#include "tv/tv_remote.h"
#include "unit/player/player_rig.h"

#include <QDir>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using namespace std::chrono_literals;

// This server is started without the demo data, so these ids belong to the jobs added in SetUp.
// Routes such as /play/405 and /play/406 repeat them as text further down.
constexpr qint64 kFilm = 301;
constexpr qint64 kPilot = 405;
constexpr qint64 kSixth = 406;

class PlayerTvBridgeMedia : public ::testing::Test
{
protected:
    TestServer server;
    ServerClientKit kit{server};
    QTemporaryDir dir;
    // The registry shares this object, so a test may still add a job to its list after SetUp, as
    // the status test does.
    std::shared_ptr<FixedEngine> engine = std::make_shared<FixedEngine>();
    std::unique_ptr<reg::Registry> registry;
    Router router{[] { return RedirectInputs{.signedIn = true}; }};
    // Further entries a derived case puts in the registry.
    std::vector<reg::Override> more;

    // Everything a screen looks up is replaced before the registry is built. The router is among
    // the entries too, since TvRemote is given only the registry and yet has to move the app to
    // another page.
    void SetUp() override
    {
        // The sender does nothing and the queue is off, so playing files here sends no events.
        auto queue =
            std::make_shared<EventQueue>(dir.filePath("events-outbox.json"),
                                         [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
        queue->setEnabled(false);
        std::vector<reg::Override> overrides{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(
                apiProvider, std::shared_ptr<OmblaApi>(std::make_shared<HttpOmblaApi>(kit.client))),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
            reg::overrideValue(windowControlProvider,
                               std::shared_ptr<WindowControl>(std::make_shared<RecordingWindow>())),
            reg::overrideValue(eventQueueProvider, queue),
            reg::overrideValue(playbackFactoryProvider, nullPlaybackFactory()),
            reg::overrideValue(routerProvider, &router),
        };
        // Moved from, so it is good for one registry; a derived fixture fills it in its
        // constructor, which runs before this.
        for (auto& o : more)
            overrides.push_back(std::move(o));
        registry = std::make_unique<reg::Registry>(std::move(overrides));
        add(kFilm, QStringLiteral("Harbour"), std::nullopt, "");
        add(kPilot, QStringLiteral("Signal Lane"), 5, "Pilot");
        // Added last on purpose of two tests: it is the episode after the pilot with none behind
        // it, and the status test copies it as the last job in the list. Its empty name gives the
        // subtitle "S2:E6" without quotes.
        add(kSixth, QStringLiteral("Signal Lane"), 6, "");
        for (const char* lang : {"en", "th"}) {
            // The files share the base name of ep5.mkv and lie beside it, which is how they come
            // to belong to that episode. They are written before any screen opens. Each QFile is
            // closed, and its text flushed, at the end of its round.
            QFile sub(dir.filePath(QStringLiteral("ep5.%1.srt").arg(lang)));
            ASSERT_TRUE(sub.open(QIODevice::WriteOnly));
            sub.write("1\n00:00:00,500 --> 00:20:00,000\nLine\n");
        }
        router.go(QStringLiteral("/"));
    }

    // With an episode number the job is part of a show, without one a film, and the episode fields
    // then stay unset. The number also names the file: 5 gives ep5.mkv, which the subtitles are
    // named after.
    void add(qint64 id, const QString& title, std::optional<int> episode, const char* name)
    {
        const QString file =
            episode ? QStringLiteral("ep%1.mkv").arg(*episode) : QStringLiteral("film.mkv");
        const QString path = dir.filePath(file);
        ASSERT_TRUE(QFile::copy(clip(QStringLiteral("long1300.mkv")), path));
        DownloadJob j;
        j.id = QStringLiteral("job-%1").arg(id);
        j.file.mediaFileId = id;
        // Both episodes carry title 40 and season 2, so the one after the pilot can be found among
        // the downloads.
        j.file.titleId = episode ? 40 : 30;
        j.file.titleName = title;
        if (episode) {
            j.file.kind = QStringLiteral("show");
            j.file.episodeId = 4000 + *episode;
            j.file.seasonNumber = 2;
            j.file.episodeNumber = *episode;
            j.file.episodeName = QString::fromUtf8(name);
        } else {
            j.file.kind = QStringLiteral("movie");
        }
        j.file.durationS = 1300;
        j.file.size = QFileInfo(path).size();
        j.destPath = path;
        // The player opens a completed job's file; the status test shows that a job still
        // downloading leaves the screen without a player.
        j.status = DownloadStatus::completed;
        engine->list.push_back(j);
    }

    // Pass false for push when the app has moved to the route by itself, as after next; a second
    // push would stack the page twice. The start is fixed at 0, so no resume prompt holds the
    // player back.
    std::unique_ptr<PlayerScreenState> open(qint64 id, bool push = true)
    {
        if (push)
            router.push(QStringLiteral("/play/%1?start=0").arg(id));
        // The registry is current only while the screen is made and initialised, and the setters
        // must have run before initState().
        reg::Registry::setCurrent(registry.get());
        auto s = std::make_unique<PlayerScreenState>();
        s->setMediaFileId(id);
        s->setStartValue(0.0);
        s->setRouter(&router);
        s->initState();
        reg::Registry::setCurrent(nullptr);
        return s;
    }
    // Reads the provider anew on every call, so a wait sees a bridge appear, change or go. It is
    // null while no screen has published one.
    std::shared_ptr<TvPlayerBridge> entry() { return registry->read(tvPlayerProvider); }
    // The screen's bridge once it is published and its file plays.
    std::shared_ptr<TvPlayerBridge> ready(PlayerScreenState& s)
    {
        // EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value. After a timeout the result may be null, so callers assert it before use.
        EXPECT_TRUE(waitUntil([&] {
            return entry() && s.playback() && s.playback()->state().playing &&
                   s.playback()->state().duration > 0ms;
        }));
        return entry();
    }
    const PlaybackState& state(PlayerScreenState& s) { return s.playback()->state(); }
    TvDialogs& dialogs() { return registry->holder(tvDialogsProvider); }
    double positionS(PlayerScreenState& s) { return state(s).positionS(); }
};

TEST_F(PlayerTvBridgeMedia, StatusBeforeTheFileOpensAndWhilePlaying)
{
    // A copy of the last job, episode 6, under its own id; hence the title id 40 and the subtitle
    // "S2:E6" expected below.
    DownloadJob growing = engine->list.back();
    growing.id = QStringLiteral("job-500");
    growing.file.mediaFileId = 500;
    growing.status = DownloadStatus::downloading;
    engine->list.push_back(growing);
    auto waiting = open(500);
    ASSERT_FALSE(waiting->hasPlayer());
    ASSERT_TRUE(waitUntil([&] { return entry() != nullptr; }));
    // The bridge is published even though there is no player yet. The map then has all its keys,
    // with zero for the times, paused as true, and null for the volume and the tracks, which only
    // a player could supply.
    EXPECT_EQ(entry()->status(), Json({{"now_playing",
                                        {{"media_file_id", 500},
                                         {"title_id", 40},
                                         {"title", "Signal Lane"},
                                         {"subtitle", "S2:E6"}}},
                                       {"position_s", 0.0},
                                       {"duration_s", 0.0},
                                       {"paused", true},
                                       {"volume", nullptr},
                                       {"together", false},
                                       {"tracks", nullptr}}));
    waiting.reset();
    // The entry is not cleared in the same instant as the screen, so this waits before the next
    // screen publishes its own.
    ASSERT_TRUE(waitUntil([&] { return entry() == nullptr; })) << "cleared at dispose";

    auto film = open(kFilm);
    auto bridge = ready(*film);
    ASSERT_TRUE(bridge);
    EXPECT_TRUE(bridge->status()["now_playing"]["subtitle"].is_null());
    film.reset();

    auto pilot = open(kPilot);
    bridge = ready(*pilot);
    ASSERT_TRUE(bridge);
    // The tracks may be listed later than playback starts. Waiting for all three keeps the status
    // taken below complete.
    ASSERT_TRUE(waitUntil([&] { return state(*pilot).subtitleTracks.size() == 3; }));
    const Json status = bridge->status();
    QStringList keys;
    for (auto it = status.begin(); it != status.end(); ++it)
        keys << QString::fromStdString(it.key());
    // The order counts as well as the names: the map keeps the order in which its keys were put
    // in, where a sorted one would begin with duration_s.
    EXPECT_EQ(keys, QStringList({"now_playing", "position_s", "duration_s", "paused", "volume",
                                 "together", "tracks"}));
    EXPECT_EQ(status["now_playing"]["subtitle"], "S2:E5 \u201CPilot\u201D");
    EXPECT_EQ(status["now_playing"]["media_file_id"], kPilot);
    EXPECT_NEAR(status["duration_s"].get<double>(), 1300, 1);
    EXPECT_FALSE(status["paused"].get<bool>());
    EXPECT_TRUE(status["volume"].is_number());
    EXPECT_EQ(status["tracks"]["audio"].size(), 2u);
    EXPECT_EQ(status["tracks"]["sub"][0], Json({{"id", "no"}, {"label", "Off"}}));
    // Three entries: Off, with the id "no", and the two side-car files.
    EXPECT_EQ(status["tracks"]["sub"].size(), 3u);
    EXPECT_TRUE(status["tracks"]["audio_id"].is_string());
}

TEST_F(PlayerTvBridgeMedia, TracksFromAfarFallBackToTheNextOne)
{
    auto pilot = open(kPilot);
    auto bridge = ready(*pilot);
    ASSERT_TRUE(bridge);
    ASSERT_TRUE(waitUntil([&] {
        return state(*pilot).subtitleTracks.size() == 3 && state(*pilot).audioTracks.size() == 2;
    }));
    const QList<TrackOption> subs = state(*pilot).subtitleTracks;
    const QString subBefore = state(*pilot).subtitleId.value_or(QStringLiteral("no"));
    // Starts at 0 in case no id matches, so the track expected next would then be the second in
    // the list.
    qsizetype at = 0;
    for (qsizetype i = 0; i < subs.size(); ++i)
        if (subs[i].id == subBefore)
            at = i;
    // The remainder wraps the end round to the start: with three entries, index 2 is followed by
    // (2 + 1) % 3 = 0.
    const TrackOption nextSub = subs[(at + 1) % subs.size()];
    bridge->track(QStringLiteral("sub"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return state(*pilot).subtitleId == nextSub.id; }));
    EXPECT_EQ(pilot->toastText(), QStringLiteral("Subtitles: ") + nextSub.label);

    const QList<TrackOption> audio = state(*pilot).audioTracks;
    // With two tracks the second round has to come back to the one that played at first, so the
    // wrap is covered too. The current track is looked up again each round, and -1 for none makes
    // the first track the expected one.
    for (int round = 0; round < 2; ++round) {
        qsizetype current = -1;
        for (qsizetype i = 0; i < audio.size(); ++i)
            if (audio[i].id == state(*pilot).audioId)
                current = i;
        const TrackOption expected = audio[(current + 1) % audio.size()];
        // An id that is not in the list is treated like no id at all and moves on to the next
        // track.
        bridge->track(QStringLiteral("audio"), QStringLiteral("no-such-track"));
        ASSERT_TRUE(waitUntil([&] { return state(*pilot).audioId == expected.id; })) << round;
        EXPECT_EQ(pilot->toastText(), QStringLiteral("Audio: ") + expected.label);
    }
    // An id that does exist is taken as given, with no stepping.
    bridge->track(QStringLiteral("sub"), subs[2].id);
    ASSERT_TRUE(waitUntil([&] { return state(*pilot).subtitleId == subs[2].id; }));
}

TEST_F(PlayerTvBridgeMedia, TheTrackMenuAndTheQuestionBeforeStopping)
{
    auto pilot = open(kPilot);
    auto bridge = ready(*pilot);
    ASSERT_TRUE(bridge);
    ASSERT_TRUE(waitUntil([&] { return state(*pilot).audioTracks.size() == 2; }));
    bridge->handle(TvAction::menu);
    ASSERT_TRUE(dialogs().state());
    // A copy, because the holder drops its dialog once it is answered, while the entries are still
    // being read here.
    const TvDialog menu = *dialogs().state();
    EXPECT_EQ(menu.kind, QStringLiteral("choose"));
    EXPECT_EQ(menu.title, QStringLiteral("Audio and subtitles"));
    EXPECT_EQ(menu.focused, 0);
    // The 2 are the audio tracks waited for above; the subtitle entries follow the player's own
    // list.
    ASSERT_EQ(menu.entries.size(), 2 + state(*pilot).subtitleTracks.size());
    int audioTicks = 0, subTicks = 0;
    // A tick marks the track in use, so there must be exactly one for audio and one for subtitles,
    // whichever those are.
    for (const auto& [value, label] : menu.entries) {
        if (label.startsWith(QStringLiteral("\u2713 Audio: ")))
            ++audioTicks;
        if (label.startsWith(QStringLiteral("\u2713 Subtitles: ")))
            ++subTicks;
    }
    EXPECT_EQ(audioTicks, 1);
    EXPECT_EQ(subTicks, 1);
    const TrackOption other =
        state(*pilot).audioTracks[state(*pilot).audioId == state(*pilot).audioTracks[0].id ? 1 : 0];
    // The answer is the entry's value, a kind and a track id joined by a colon, and not the label
    // on show.
    dialogs().answer(QStringLiteral("audio:") + other.id);
    ASSERT_TRUE(waitUntil([&] { return state(*pilot).audioId == other.id; }));
    ASSERT_TRUE(waitUntil([&] { return pilot->toastText() == "Audio: " + other.label; }));

    bridge->handle(TvAction::up);
    dialogs().dismiss();
    EXPECT_EQ(state(*pilot).audioId, other.id) << "dismissed: nothing changes";

    // Noted before the question, so that the Stop further down can be seen to take away one page.
    const int depth = router.depth();
    bridge->handle(TvAction::back);
    ASSERT_TRUE(dialogs().state());
    EXPECT_EQ(dialogs().state()->title, QStringLiteral("Stop watching?"));
    EXPECT_EQ(dialogs().state()->yes, QStringLiteral("Stop"));
    EXPECT_EQ(dialogs().state()->no, QStringLiteral("Keep watching"));
    EXPECT_EQ(dialogs().state()->focused, 1) << "Keep watching has the focus";
    dialogs().answer(QStringLiteral("no"));
    ASSERT_TRUE(waitUntil([&] { return !dialogs().state(); }));
    // This wait is meant to run out: for 300 ms the screen must not begin to leave, since an
    // answer may take effect a little later.
    EXPECT_FALSE(waitUntil([&] { return pilot->leaving(); }, 300));
    EXPECT_TRUE(state(*pilot).playing);
    bridge->handle(TvAction::stop);
    ASSERT_TRUE(dialogs().state());
    dialogs().answer(QStringLiteral("yes"));
    // The screen first marks itself as leaving and the page goes from the stack afterwards, so
    // each is waited for.
    ASSERT_TRUE(waitUntil([&] { return pilot->leaving(); }));
    ASSERT_TRUE(waitUntil([&] { return router.depth() == depth - 1; }));
    // The test's own shared pointer keeps the bridge alive here, even though its page is gone.
    bridge->handle(TvAction::home);
    EXPECT_FALSE(dialogs().state()) << "nothing is asked while leaving";
}

TEST_F(PlayerTvBridgeMedia, VolumeSeeksAndHostileNumbers)
{
    auto film = open(kFilm);
    auto bridge = ready(*film);
    ASSERT_TRUE(bridge);
    // The player reports its volume back after a delay, so the value is polled, with a small
    // tolerance for floating point.
    const auto volumeIs = [&](double v) {
        return waitUntil([&] { return std::abs(state(*film).volume - v) < 0.01; });
    };
    // The second argument is a level and the first a change: this sets 30 whatever the volume was,
    // while volume(55, nullopt) below adds 55.
    bridge->volume(std::nullopt, 30);
    ASSERT_TRUE(volumeIs(30));
    bridge->volume(std::nullopt, 98);
    ASSERT_TRUE(volumeIs(98));
    bridge->handle(TvAction::volumeUp);
    ASSERT_TRUE(volumeIs(100)) << "98 + 5 stops at 100";
    bridge->handle(TvAction::mute);
    ASSERT_TRUE(waitUntil([&] { return state(*film).muted; }));
    // A level of -1 lifts the mute here, whereas the -20 further down is taken as a volume and
    // clamped to 0.
    bridge->volume(std::nullopt, -1);
    ASSERT_TRUE(waitUntil([&] { return !state(*film).muted; }));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double bad : {nan, inf, -inf}) {
        bridge->volume(bad, std::nullopt);
        bridge->volume(std::nullopt, bad);
    }
    bridge->volume(std::nullopt, 1e300);
    ASSERT_TRUE(volumeIs(100));
    bridge->volume(std::nullopt, -20);
    ASSERT_TRUE(volumeIs(0));
    // The volume is 0 from the line above. A huge negative change leaves it there, and adding 55
    // gives exactly 55; had the sum not been clamped first, the 55 would be lost in it.
    bridge->volume(-1e300, std::nullopt);
    bridge->volume(55, std::nullopt);
    ASSERT_TRUE(volumeIs(55)) << "the not-finite values were ignored, the rest clamped";

    bridge->seekTo(600.0004);
    // The clip has one frame a second and keeps playing during the wait, so positions are compared
    // within 3 s.
    ASSERT_TRUE(waitUntil([&] { return std::abs(positionS(*film) - 600) < 3; }));
    for (const double bad : {nan, inf, -inf}) {
        bridge->seekTo(bad);
        bridge->seekBy(bad);
    }
    EXPECT_NEAR(positionS(*film), 600, 3);
    bridge->seekBy(-1e300);
    ASSERT_TRUE(waitUntil([&] { return positionS(*film) < 2; })) << positionS(*film);
    // Clamped to 0, so the step of 100 lands at 100. Had -40 been kept, it would land at 60 and
    // the wait would fail.
    bridge->seekTo(-40);
    bridge->seekBy(100);
    ASSERT_TRUE(waitUntil([&] { return std::abs(positionS(*film) - 100) < 3; }));
    bridge->seekTo(1e300);
    ASSERT_TRUE(waitUntil([&] { return film->leaving() || positionS(*film) > 1290; }))
        << "clamped to the duration, so the film ends";
}

TEST_F(PlayerTvBridgeMedia, TheNextEpisodeKeepsItsOwnBridge)
{
    auto pilot = open(kPilot);
    auto first = ready(*pilot);
    ASSERT_TRUE(first);
    first->handle(TvAction::next);
    ASSERT_TRUE(waitUntil([&] { return router.location() == QString("/play/406?start=0"); }));
    // The new screen is made while the old one still exists, so for a moment two screens have a
    // bridge. Closing the old one must not clear the entry the new one has taken.
    auto sixth = open(kSixth, false);
    pilot.reset();
    ASSERT_TRUE(waitUntil([&] { return entry() && entry() != first; }));
    EXPECT_EQ(entry(), sixth->tvBridge());
    // Some rounds of the loop later it still holds the new one.
    EXPECT_FALSE(waitUntil([&] { return entry() != sixth->tvBridge(); }, 300));

    // The last episode: next is not known, so the remote's next skips 10 s.
    ASSERT_TRUE(ready(*sixth));
    // The screen's seekTo() takes milliseconds, so this is 100 s; the bridge's takes seconds.
    sixth->seekTo(100'000);
    ASSERT_TRUE(waitUntil([&] { return std::abs(positionS(*sixth) - 100) < 2; }));
    sixth->tvBridge()->handle(TvAction::next);
    ASSERT_TRUE(waitUntil([&] { return positionS(*sixth) >= 109; })) << positionS(*sixth);
}

TEST_F(PlayerTvBridgeMedia, RelayedCommandsReachThePlayer)
{
    auto film = open(kFilm);
    ASSERT_TRUE(ready(*film));
    // The remote knows only the registry and finds the player through the published entry, so the
    // bridge has to be ready first.
    TvRemote remote(registry.get());
    const Json first = remote.currentState();
    EXPECT_EQ(first["screen"], "player");
    EXPECT_EQ(first["now_playing"]["media_file_id"], kFilm);
    EXPECT_NEAR(first["duration_s"].get<double>(), 1300, 1);

    remote.handle(Json{{"action", "seek"}, {"position_s", 600}});
    ASSERT_TRUE(waitUntil([&] { return std::abs(positionS(*film) - 600) < 3; }));
    // position_s is a place in the film and delta_s a step from the current one, so 600 - 100
    // gives 500.
    remote.handle(Json{{"action", "seek"}, {"delta_s", -100}});
    ASSERT_TRUE(waitUntil([&] { return std::abs(positionS(*film) - 500) < 3; }));
    remote.handle(Json{{"action", "pause"}});
    ASSERT_TRUE(waitUntil([&] { return !state(*film).playing; }));
    EXPECT_EQ(remote.currentState()["paused"], true);
    remote.handle(Json{{"action", "toggle"}});
    ASSERT_TRUE(waitUntil([&] { return state(*film).playing; }));
    remote.handle(Json{{"action", "volume"}, {"level", 40}});
    ASSERT_TRUE(waitUntil([&] { return std::abs(state(*film).volume - 40) < 0.01; }));
    // For the volume only delta counts: 40 - 10 = 30. If the seek's delta_s were added as well,
    // the result would be 20.
    remote.handle(Json{{"action", "volume"}, {"delta", -10}, {"delta_s", -10}});
    ASSERT_TRUE(waitUntil([&] { return std::abs(state(*film).volume - 30) < 0.01; }));

    // Another file while this one plays: the player leaves for a page of
    // its own and the new file opens from there.
    remote.handle(Json{{"action", "play"}, {"media_file_id", kPilot}});
    ASSERT_TRUE(waitUntil([&] { return router.location() == QString("/play/405"); }));
    // The film's page is gone from the stack; had the new one been pushed on top of it, the depth
    // would be 3.
    EXPECT_EQ(router.depth(), 2) << "under the TV's home";
}

// TV mode is on from the start, as on a TV.
class TvOn final : public TvModeController
{
public:
    TvModeState build(reg::Ref&) override { return {.active = true, .automatic = false}; }
};

class PlayerTvBridgeMediaInTvMode : public PlayerTvBridgeMedia
{
protected:
    // Runs before the base SetUp builds the registry, so TV mode is already on when the first
    // screen asks for it.
    PlayerTvBridgeMediaInTvMode()
    {
        more.push_back(
            reg::overrideWith(tvModeProvider, std::function<std::unique_ptr<TvModeController>()>(
                                                  [] { return std::make_unique<TvOn>(); })));
    }
};

TEST_F(PlayerTvBridgeMediaInTvMode, ThreeRightPressesFromARemoteMakeOneSeek)
{
    auto film = open(kFilm);
    auto bridge = ready(*film);
    ASSERT_TRUE(bridge);
    film->seekTo(100'000);
    ASSERT_TRUE(waitUntil([&] { return std::abs(positionS(*film) - 100) < 3; }));
    // The overlay as the player's QML lays it over the video.
    TvPlayerOverlayState overlay;
    overlay.setPlayback(film->playback());
    // Without QML the test joins the screen and the overlay itself. The overlay is a local that is
    // destroyed before the screen, so the last line of the test has to detach it again.
    film->setTvOverlay(&overlay);
    QList<double> seeks;
    QObject::connect(&overlay, &TvPlayerOverlayState::seekTo, [&](double ms) { seeks << ms; });

    bridge->handle(TvAction::right);
    // Kept as the base for the sums below. The film plays on between the press and this reading,
    // hence the tolerance of 2 s.
    const double first = overlay.targetS();
    EXPECT_NEAR(first, positionS(*film) + 10, 2) << "10 s ahead of where it plays";
    bridge->handle(TvAction::right);
    bridge->handle(TvAction::right);
    EXPECT_TRUE(overlay.scrubbing());
    // Later presses add to the target and not to the moving position, so the sum is exact: a first
    // target of 110 s becomes 130.
    EXPECT_DOUBLE_EQ(overlay.targetS(), first + 20) << "the presses add up";
    EXPECT_TRUE(seeks.isEmpty()) << "nothing is sought while the presses come";

    // No key confirms the jump; the overlay sends the seek by itself once the presses have stopped
    // for a while.
    ASSERT_TRUE(waitUntil([&] { return !seeks.isEmpty(); }));
    // The target is in seconds and the signal in whole milliseconds, so 130.0004 s would be sent
    // as 130000.
    EXPECT_DOUBLE_EQ(seeks[0], std::round((first + 20) * 1000));
    EXPECT_FALSE(overlay.scrubbing());
    ASSERT_TRUE(waitUntil([&] { return std::abs(positionS(*film) - (first + 20)) < 3; }))
        << positionS(*film);
    // Another second must pass without a further seek, in case a press had left one of its own
    // waiting.
    EXPECT_FALSE(waitUntil([&] { return seeks.size() > 1; }, 1000)) << "one seek for the three";
    film->setTvOverlay(nullptr);
}

} // namespace
} // namespace ombla::test
