// A solo stream from the first start to the end of the film, against the
// test server with the real streaming controller, connection test, stream
// playback, download engine and proxy, and libmpv on null outputs. The
// film's file is a 60 s clip of 600 kbit/s whose download the server paces
// at three times the clip's rate. The start sheet is the app's own start
// logic; only the sheet's drawing is left out.
#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "core/device_info.h"
#include "core/token_store.h"
#include "downloads/download_engine.h"
#include "downloads/downloads_state.h"
#include "integration/downloads/download_world.h"
#include "media_support.h"
#include "nav/router.h"
#include "services/catalog_entries.h"
#include "services/watch_store.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/notifications_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "streaming/primary_action.h"
#include "streaming/stream_playback.h"
#include "streaming/streaming_controller.h"
#include "streaming/streaming_start.h"
#include "support/async_test.h"
#include "support/snack_host.h"
#include "support/together_pair.h"
#include "ui/streaming/streaming_hosts.h"
#include "unit/player/player_rig.h"

#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kStreamFilm = 1;
constexpr qint64 kStreamFile = 11;
constexpr double kClipS = 60;

// The streaming sheets of the app's host, without drawing: the start
// sheet's own state ticks and answers yes once enough is ahead. Records
// the lead at every tick and when it answered.
class StartSheets : public QObject
{
    Q_OBJECT
public:
    std::function<double(double)> leadFrom;
    std::unique_ptr<StreamStartState> state;
    QPointer<SheetAnswer> answer;
    double fromS = 0;
    bool lan = false;
    int opened = 0;
    QList<double> leads;
    double leadAtReady = -1;
    qint64 readyAfterMs = -1;
    QElapsedTimer since;

    Q_INVOKABLE void openStart(const QVariant& mediaFileId, const QVariant& from,
                               const QVariant& onHomeNetwork, const QVariant& given)
    {
        ++opened;
        answer = qobject_cast<SheetAnswer*>(given.value<QObject*>());
        fromS = from.toDouble();
        lan = onHomeNetwork.toBool();
        state = std::make_unique<StreamStartState>();
        state->setProperty("mediaFileId", mediaFileId.toLongLong());
        state->setProperty("fromS", fromS);
        state->setLan(lan);
        connect(state.get(), &StreamStartState::changed, this,
                [this] { leads << leadFrom(fromS); });
        connect(state.get(), &StreamStartState::ready, this, [this] {
            leadAtReady = leadFrom(fromS);
            readyAfterMs = since.elapsed();
            if (answer)
                answer->give(true);
        });
        since.start();
        state->componentComplete();
    }
};

// The default world with the film's file replaced by the steady clip.
QString worldWithClip(QTemporaryDir& dir)
{
    auto world = json::parse(
        readAll(QStringLiteral(OMBLA_TEST_SOURCE_DIR "/tests/server/fixtures/default.json")));
    for (Json& m : (*world)["media"]) {
        if (m.value("id", 0) != kStreamFile)
            continue;
        m.erase("synthetic");
        m["path"] = clip(QStringLiteral("steady60.mkv")).toStdString();
        m["duration_s"] = kClipS;
        m["etag"] = "\"steady60\"";
        m["last_modified"] = kFileDate;
    }
    const QString path = dir.filePath(QStringLiteral("world.json"));
    writeAll(path, json::dump(*world));
    return path;
}

class StreamStartEndToEnd : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<reg::Registry> registry;
    std::shared_ptr<void> streaming;
    Router router{[] { return RedirectInputs{.signedIn = true}; }};
    QQuickWindow window;
    QQuickItem caller;
    Snacks snacks;
    StartSheets sheets;
    StreamActions actions;
    const qint64 clipBytes = QFileInfo(clip(QStringLiteral("steady60.mkv"))).size();

    void SetUp() override
    {
        ASSERT_GT(clipBytes, 1'000'000) << "the steady clip is made by the clip fixture";
        server = std::make_unique<TestServer>(
            QStringList{QStringLiteral("--fixture"), worldWithClip(dir)});
        AppPrefs prefs;
        prefs.serverUrl = server->baseUrl();
        prefs.downloadDir = dir.filePath(QStringLiteral("videos"));
        DeviceInfo device;
        device.name = QStringLiteral("olive's desktop");
        device.appVersion = QStringLiteral("1.4.0");
        device.platform = QStringLiteral("linux");
        auto queue =
            std::make_shared<EventQueue>(dir.filePath(QStringLiteral("events-outbox.json")),
                                         [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
        queue->setEnabled(false);
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(prefsProvider, prefs),
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(appPathsProvider, AppPaths(dir.filePath(QStringLiteral("support")))),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())),
            reg::overrideValue(bootTokenProvider,
                               std::optional<QString>(QStringLiteral("tok-olive"))),
            reg::overrideValue(notificationsProvider, std::shared_ptr<AppNotifications>(
                                                          std::make_shared<QuietNotifications>())),
            reg::overrideValue(eventQueueProvider, queue),
            reg::overrideValue(playbackFactoryProvider, nullPlaybackFactory()),
            reg::overrideValue(windowControlProvider,
                               std::shared_ptr<WindowControl>(std::make_shared<RecordingWindow>())),
        });
        reg::Registry::setCurrent(registry.get());
        // As start-up does: the user behind the stored token, then streaming.
        run(registry->holder(authProvider).refreshMe());
        ASSERT_TRUE(registry->read(authProvider).signedIn());
        streaming = startStreaming(*registry);

        sheets.leadFrom = [this](double fromS) {
            return registry->read(streamPlaybackProvider)->leadS(kStreamFile, fromS);
        };
        caller.setParentItem(window.contentItem());
        caller.setProperty("streamingSheets", QVariant::fromValue<QObject*>(&sheets));
        caller.setProperty("router", QVariant::fromValue<QObject*>(&router));
        caller.setProperty("snackHost", QVariant::fromValue<QObject*>(&snacks));
        router.go(QStringLiteral("/title/1"));
    }
    void TearDown() override
    {
        sheets.state.reset();
        streaming.reset();
        registry.reset();
        reg::Registry::setCurrent(nullptr);
    }

    StreamingController& controller() { return registry->holder(streamingProvider); }
    // The download of the file, paced at three times the clip's rate.
    void shapeTheLink()
    {
        server->next(Json{{"path", "/files/11"},
                          {"rate_bps", qint64(3 * double(clipBytes) / kClipS)},
                          {"sticky", true}});
    }
    PrimaryAction filmAction(const models::TitleDetail& detail)
    {
        return primaryActionNow(registry->read(downloadsProvider), kStreamFilm, detail,
                                std::nullopt);
    }
    // The film's Stream button pressed; the task runs on its own.
    QCoro::QmlTask pressStream(const PrimaryAction& action)
    {
        return actions.startSolo(&caller, QVariant::fromValue(*action.titleDetail),
                                 QVariant::fromValue(*action.file), QVariant());
    }
    std::unique_ptr<PlayerScreenState> openPlayer()
    {
        auto s = std::make_unique<PlayerScreenState>();
        s->setMediaFileId(kStreamFile);
        s->setRouter(&router);
        s->initState();
        return s;
    }
    Json streamingRecord() { return server->control("GET", QStringLiteral("streaming")); }
};

// Watches a player for waiting once it has played past its first second.
struct BufferingWatch
{
    bool waited = false;
    QMetaObject::Connection connection;
    void follow(PlaybackController* player, double fromS, double toS)
    {
        connection = QObject::connect(player, &PlaybackController::changed, [=, this] {
            const PlaybackState& s = player->state();
            if (s.buffering && s.positionS() > fromS + 1 && s.positionS() < toS - 1)
                waited = true;
        });
    }
    ~BufferingWatch() { QObject::disconnect(connection); }
};

TEST_F(StreamStartEndToEnd, AwayTheFirstStreamOpensThePlayerAt30SecondsAhead)
{
    QElapsedTimer total;
    total.start();
    // A fresh install offers the connection test.
    ASSERT_TRUE(pollUntil([&]() { return registry->read(streamingPromptProvider); }, 10000));

    // Away from home, the user runs the test in the foreground.
    server->control("POST", QStringLiteral("streaming"),
                    Json{{"nets", {{"tok-olive", {{"client_addr", "203.0.113.7"}}}}}});
    run(controller().refreshStatus());
    // The test downloads for several seconds; a loaded machine stretches it.
    const auto verdict = run(controller().runTest(false), 60000);
    ASSERT_TRUE(verdict.has_value()) << controller().state().error.value_or("").toStdString();
    EXPECT_FALSE(verdict->lan);
    EXPECT_TRUE(verdict->compatible);
    EXPECT_EQ(controller().state().network(), QStringLiteral("wan:203.0.113.7"));
    EXPECT_FALSE(registry->read(streamingPromptProvider)) << "the offer is answered by the test";

    // The film offers Stream.
    const auto detail = run(registry->future(titleDetailProvider(kStreamFilm)));
    const PrimaryAction action = filmAction(detail);
    ASSERT_EQ(action.kind, PrimaryKind::stream);
    ASSERT_TRUE(action.file);
    EXPECT_EQ(action.file->id, kStreamFile);
    EXPECT_EQ(action.streamText(), QStringLiteral("Stream"));

    // A refusal shows the server's sentence and opens nothing.
    const QString refusal = QStringLiteral("Both streams of this server are taken right now.");
    server->next(Json{{"path", "/api/streams"},
                      {"method", "POST"},
                      {"status", 409},
                      {"body", {{"error", "streams_full"}, {"message", refusal.toStdString()}}}});
    {
        auto task = pressStream(action);
        ASSERT_TRUE(pollUntil([&]() { return !snacks.shown.isEmpty(); }, 10000));
    }
    EXPECT_EQ(snacks.shown, QStringList{refusal});
    EXPECT_EQ(sheets.opened, 0);

    // The stream starts; the sheet opens the player once 30 s are ahead.
    shapeTheLink();
    auto task = pressStream(action);
    ASSERT_TRUE(pollUntil([&]() { return router.location() == QStringLiteral("/play/11"); }, 30000))
        << "lead " << sheets.leadFrom(0);
    EXPECT_EQ(sheets.opened, 1);
    EXPECT_FALSE(sheets.lan);
    EXPECT_GE(sheets.leadAtReady, 30.0);
    ASSERT_GE(sheets.leads.size(), 2) << "it waited at least one tick";
    EXPECT_LT(sheets.leads[sheets.leads.size() - 2], 30.0) << "never opened short of 30 s";
    // 30 s of the clip at three times its rate take 10 s to arrive.
    EXPECT_GE(sheets.readyAfterMs, 8000);
    const Json record = streamingRecord();
    ASSERT_EQ(record.at("streams").size(), 1u);

    // The player takes the running stream and plays without waiting.
    auto screen = openPlayer();
    ASSERT_TRUE(screen->hasPlayer()) << screen->errorText().toStdString();
    BufferingWatch watch;
    watch.follow(screen->playback(), 0, kClipS);
    ASSERT_TRUE(pollUntil(
        [&]() {
            return screen->playback()->state().positionS() >= 5 ||
                   screen->playback()->state().error;
        },
        20000));
    EXPECT_FALSE(screen->playback()->state().error);
    EXPECT_FALSE(watch.waited);
    EXPECT_TRUE(registry->read(streamPlaybackProvider)->sessionFor(kStreamFile));

    // The player closes: the reservation goes back, the download goes on.
    screen.reset();
    ASSERT_TRUE(pollUntil([&]() { return !streamingRecord().at("released").empty(); }, 10000));
    EXPECT_TRUE(registry->read(engineProvider)->jobForMediaFile(kStreamFile).has_value());
    std::printf("away: open after %.1f s, whole case %.1f s\n", double(sheets.readyAfterMs) / 1000,
                double(total.elapsed()) / 1000);
}

TEST_F(StreamStartEndToEnd, AtHomeItOpensTenSecondsAheadAndPlaysToTheEnd)
{
    QElapsedTimer total;
    total.start();
    run(controller().refreshStatus());
    // The test downloads for several seconds; a loaded machine stretches it.
    const auto verdict = run(controller().runTest(false), 60000);
    ASSERT_TRUE(verdict.has_value()) << controller().state().error.value_or("").toStdString();
    EXPECT_TRUE(verdict->lan);
    // The film was left at 45 s. The clip's first 53 s are one chunk of the
    // download, fetched from its start, so the wait grows with the point
    // while the rest to play shrinks; 45 s keeps the case short.
    registry->holder(watchStoreProvider).savePosition(kStreamFile, 45, kClipS);
    const auto detail = run(registry->future(titleDetailProvider(kStreamFilm)));
    const PrimaryAction action = filmAction(detail);
    ASSERT_EQ(action.kind, PrimaryKind::stream);

    shapeTheLink();
    auto task = pressStream(action);
    ASSERT_TRUE(pollUntil([&]() { return router.location() == QStringLiteral("/play/11"); }, 30000))
        << "lead " << sheets.leadFrom(45);
    EXPECT_TRUE(sheets.lan);
    EXPECT_EQ(sheets.fromS, 45);
    EXPECT_GE(sheets.leadAtReady, 10.0);
    ASSERT_GE(sheets.leads.size(), 2) << "it waited at least one tick";
    EXPECT_LT(sheets.leads[sheets.leads.size() - 2], 10.0) << "never opened short of 10 s";

    auto screen = openPlayer();
    ASSERT_TRUE(screen->hasPlayer()) << screen->errorText().toStdString();
    ASSERT_TRUE(screen->askResume());
    screen->resume(true);
    BufferingWatch watch;
    watch.follow(screen->playback(), 45, kClipS);
    const PlaybackState& s = screen->playback()->state();
    ASSERT_TRUE(pollUntil([&]() { return s.completed || s.error.has_value(); }, 40000))
        << s.positionS();
    EXPECT_FALSE(s.error) << s.error.value_or(QString()).toStdString();
    EXPECT_GE(s.positionS(), kClipS - 1) << "to its end";
    EXPECT_FALSE(watch.waited) << "it waited for data after it had started";
    std::printf("home: open after %.1f s, whole case %.1f s\n", double(sheets.readyAfterMs) / 1000,
                double(total.elapsed()) / 1000);
}

} // namespace
} // namespace ombla::test

#include "stream_start_end_to_end_test.moc"
