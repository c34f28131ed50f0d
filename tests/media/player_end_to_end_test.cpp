// The player screen end to end: libmpv playing a generated 1300 s episode
// at one frame a second (null outputs), the demo series of the test
// server (Signal Lane, title 5, its episodes' media files 201 and 202)
// holding the watch positions, and the app's router. Resume from a saved
// position, a track choice carried to the next episode, skipping the
// credits, and the countdown into the next episode.
#include "integration/api/server_client_kit.h"
#include "media_support.h"
#include "nav/router.h"
#include "state/prefs_entries.h"
#include "ui/player/player_controls_state.h"
#include "unit/player/player_rig.h"

#include <QDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kTitle = 5;
constexpr qint64 kFirst = 201;  // S01E01 "Dead Air"
constexpr qint64 kSecond = 202; // S01E02 "Call-In"

class PlayerEndToEnd : public ::testing::Test
{
protected:
    TestServer server{{QStringLiteral("--demo"), clip(QStringLiteral("demo"))}};
    ServerClientKit kit{server};
    QTemporaryDir dir;
    std::shared_ptr<FixedEngine> engine = std::make_shared<FixedEngine>();
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
    std::unique_ptr<reg::Registry> registry;
    Router router{[] { return RedirectInputs{.signedIn = true}; }};
    QList<QPointer<MpvPlayback>> players;

    void SetUp() override
    {
        auto queue =
            std::make_shared<EventQueue>(dir.filePath("events-outbox.json"),
                                         [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
        queue->setEnabled(false);
        PlaybackFactory factory = [this](const QString& source, const QList<TrackOption>& ext,
                                         double volume) -> PlaybackController* {
            MpvSettings s;
            s.vo = QStringLiteral("null");
            s.ao = QStringLiteral("null");
            s.waitForRenderer = false;
            auto* p = new MpvPlayback(source, ext, volume, s);
            players << p;
            return p;
        };
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(
                apiProvider, std::shared_ptr<OmblaApi>(std::make_shared<HttpOmblaApi>(kit.client))),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
            reg::overrideValue(windowControlProvider, std::shared_ptr<WindowControl>(window)),
            reg::overrideValue(eventQueueProvider, queue),
            reg::overrideValue(playbackFactoryProvider, factory),
        });
        // Two finished downloads of the series, each the long clip.
        addEpisode(kFirst, 1, "Dead Air");
        addEpisode(kSecond, 2, "Call-In");
        router.go(QStringLiteral("/title/5"));
    }

    void addEpisode(qint64 id, int number, const char* name)
    {
        const QString path = dir.filePath(QStringLiteral("signal-lane-s01e%1.mkv").arg(number));
        ASSERT_TRUE(QFile::copy(clip(QStringLiteral("long1300.mkv")), path));
        DownloadJob j;
        j.id = QStringLiteral("job-%1").arg(id);
        j.file.mediaFileId = id;
        j.file.titleId = kTitle;
        j.file.episodeId = 500 + number;
        j.file.kind = QStringLiteral("show");
        j.file.titleName = QStringLiteral("Signal Lane");
        j.file.seasonNumber = 1;
        j.file.episodeNumber = number;
        j.file.episodeName = QString::fromLatin1(name);
        j.file.durationS = 1300;
        j.file.size = QFileInfo(path).size();
        j.destPath = path;
        j.status = DownloadStatus::completed;
        engine->list.push_back(j);
    }

    std::unique_ptr<PlayerScreenState> open(qint64 id, QVariant start = {})
    {
        router.push(start.isValid()
                        ? QStringLiteral("/play/%1?start=%2").arg(id).arg(start.toDouble())
                        : QStringLiteral("/play/%1").arg(id));
        reg::Registry::setCurrent(registry.get());
        auto s = std::make_unique<PlayerScreenState>();
        s->setMediaFileId(id);
        s->setStartValue(start);
        s->setRouter(&router);
        s->initState();
        reg::Registry::setCurrent(nullptr);
        return s;
    }
    // The screen of the route on top, as the page stack would make it.
    std::unique_ptr<PlayerScreenState> follow(qint64 id)
    {
        reg::Registry::setCurrent(registry.get());
        auto s = std::make_unique<PlayerScreenState>();
        s->setMediaFileId(id);
        s->setStartValue(0.0);
        s->setRouter(&router);
        s->initState();
        reg::Registry::setCurrent(nullptr);
        return s;
    }
    const PlaybackState& state(PlayerScreenState& s) { return s.playback()->state(); }
    WatchStore& watch() { return registry->holder(watchStoreProvider); }
    // The last watch-state PUT of a media file the server received.
    Json lastPut(qint64 id)
    {
        const Json items = server.requests(QStringLiteral("/api/watch-state/%1").arg(id));
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if ((*it)["method"] == "PUT")
                return (*it)["json"];
        return Json();
    }
    bool serverHasCompleted(qint64 id)
    {
        const Json put = lastPut(id);
        return put.is_object() && put.value("completed", false);
    }
};

TEST_F(PlayerEndToEnd, ResumesFromTheSavedPositionAndPushesItAtThePause)
{
    watch().savePosition(kFirst, 640, 1300);
    auto screen = open(kFirst);
    ASSERT_TRUE(screen->hasPlayer()) << screen->errorText().toStdString();
    ASSERT_TRUE(screen->askResume());
    EXPECT_EQ(screen->resumeTitle(), QString::fromUtf8("Signal Lane · S1:E1 “Dead Air”"));
    ASSERT_TRUE(waitUntil([&] { return state(*screen).duration > 0ms; }));
    EXPECT_FALSE(state(*screen).playing) << "paused under the prompt";
    screen->resume(true);
    ASSERT_TRUE(waitUntil([&] {
        return state(*screen).playing && state(*screen).position >= 640s;
    })) << state(*screen).position.count();
    EXPECT_LT(state(*screen).position, 660s);
    screen->playPause();
    ASSERT_TRUE(waitUntil([&] {
        const Json put = lastPut(kFirst);
        return put.is_object() && put.value("position_s", 0.0) >= 640;
    })) << lastPut(kFirst).dump();
    EXPECT_FALSE(lastPut(kFirst).value("completed", true));
}

TEST_F(PlayerEndToEnd, AnAudioChoiceCarriesToTheNextEpisode)
{
    auto screen = open(kFirst, 0.0);
    ASSERT_TRUE(waitUntil([&] { return state(*screen).audioTracks.size() == 2; }));
    PlayerControlsState controls;
    QObject::connect(&controls, &PlayerControlsState::tracksChosen, screen.get(),
                     &PlayerScreenState::rememberTrackIds);
    controls.setPlayback(screen->playback());
    const TrackOption german = state(*screen).audioTracks[1];
    ASSERT_EQ(german.language, QString("de"));
    controls.chooseAudio(german.id);
    ASSERT_TRUE(waitUntil([&] { return state(*screen).audioId == german.id; }));
    const auto choice =
        registry->holder(prefsProvider).state().trackChoices.value(QString::number(kTitle));
    EXPECT_EQ(choice.audio, QString("de"));
    controls.setPlayback(nullptr);
    screen->goNext();
    ASSERT_TRUE(waitUntil([&] { return router.location() == QString("/play/202?start=0"); }));
    screen.reset();

    auto next = follow(kSecond);
    ASSERT_TRUE(waitUntil([&] { return next->playback() && state(*next).audioId == german.id; }))
        << "the remembered German track on the next episode";
    EXPECT_FALSE(next->askResume());
}

TEST_F(PlayerEndToEnd, SkippingTheCreditsMovesOnAndSavesTheEpisodeWatched)
{
    auto screen = open(kFirst, 1185.0);
    ASSERT_TRUE(
        waitUntil([&] { return state(*screen).playing && state(*screen).position >= 1185s; }));
    ASSERT_TRUE(screen->creditsAtS());
    EXPECT_NEAR(*screen->creditsAtS(), 1180.0, 0.5) << "no chapters: 2 minutes before the end";
    ASSERT_TRUE(waitUntil([&] { return screen->showSkipCredits(); }));
    screen->skipCredits();
    ASSERT_TRUE(waitUntil([&] { return router.location() == QString("/play/202?start=0"); }));
    EXPECT_EQ(router.depth(), 2) << "the next episode replaced this one";
    EXPECT_TRUE(watch().get(kFirst)->completed);
    ASSERT_TRUE(waitUntil([&] { return serverHasCompleted(kFirst); })) << lastPut(kFirst).dump();
}

TEST_F(PlayerEndToEnd, TheCountdownGoesIntoTheNextEpisodeAndItStartsAtZero)
{
    auto screen = open(kFirst, 1262.0);
    ASSERT_TRUE(waitUntil([&] { return screen->countdown().has_value(); }));
    EXPECT_EQ(screen->upNextLabel(), QString::fromUtf8("S01E02 · Call-In"));
    // Ten ticks of a second each: a bounded wait on the real clock.
    ASSERT_TRUE(
        waitUntil([&] { return router.location() == QString("/play/202?start=0"); }, 20000));
    EXPECT_TRUE(watch().get(kFirst)->completed);
    ASSERT_TRUE(waitUntil([&] { return serverHasCompleted(kFirst); })) << lastPut(kFirst).dump();
    screen.reset();

    auto next = follow(kSecond);
    ASSERT_TRUE(waitUntil([&] { return next->playback() && state(*next).playing; }));
    EXPECT_LT(state(*next).position, 5s) << "from the start, without a prompt";
    EXPECT_FALSE(next->askResume());
}

} // namespace
} // namespace ombla::test
