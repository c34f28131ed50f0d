// The request watch against the test server, in a private D-Bus session
// with a notification receiver: the first list is a silent baseline, a
// request that becomes ready raises one desktop notification and one
// heartbeat, whose answer sends the title's file to the download engine.

#include "downloads/download_engine.h"
#include "integration/social/social_kit.h"
#include "services/requests_entry.h"
#include "services/requests_service.h"
#include "services/telemetry_service_entry.h"
#include "state/notifications_entry.h"
#include "state/prefs_entries.h"
#include "unit/telemetry/telemetry_fixture.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>

namespace ombla::test {
namespace {

// Plays the desktop's notification service on its own bus connection.
class Receiver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<std::pair<QString, QString>> shown;

public Q_SLOTS:
    Q_SCRIPTABLE uint Notify(const QString&, uint, const QString&, const QString& summary,
                             const QString& body, const QStringList&, const QVariantMap&, int)
    {
        shown.emplace_back(summary, body);
        return static_cast<uint>(shown.size());
    }
};

const QString kRequests = QStringLiteral("/api/requests");

void _onBus()
{
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("receiver"));
    ASSERT_TRUE(bus.isConnected());
    Receiver receiver;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &receiver,
                                   QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    {
        SocialWorld w(false, {reg::overrideValue(notificationsProvider,
                                                 std::shared_ptr<AppNotifications>(
                                                     std::make_shared<LocalAppNotifications>()))});
        // The engine fetches from the test server with the kit's client.
        const QString base = w.kit.base;
        const QString root = w.dir.filePath(QStringLiteral("dl"));
        w.registry.holder(prefsProvider).update([base, root](const AppPrefs& p) {
            return p.copyWith({.serverUrl = base, .downloadDir = root});
        });
        // A film of the movie database the server gets as its title 1.
        models::RequestDraft draft;
        draft.tmdbId = 601;
        const auto created = w.settle(w.api->createRequest(draft));
        ASSERT_EQ(created.status, models::RequestStatus::pending);

        auto service = w.registry.read(requestsServiceProvider);
        service->start();
        ASSERT_TRUE(w.until([&]() { return w.sentAs("GET", kRequests).size() == 1; }));
        w.clock->advance(10);
        EXPECT_EQ(w.registry.read(requestsBadgeProvider), 0) << "the first list is a baseline";

        w.server.control("POST", QStringLiteral("media_requests"),
                         {{"id", created.id}, {"status", "available"}, {"title_id", 1}});
        w.clock->advance(RequestsService::kPollMs);
        ASSERT_TRUE(w.until([&]() { return !receiver.shown.empty(); }));
        EXPECT_EQ(receiver.shown[0],
                  std::make_pair(QStringLiteral("Dune is ready 🍿"),
                                 QStringLiteral("Downloading to this computer now.")));
        EXPECT_EQ(w.registry.read(requestsBadgeProvider), 1);

        // The heartbeat's answer names the title's file; the engine fetches it.
        auto engine = w.registry.read(engineProvider);
        ASSERT_TRUE(engine);
        ASSERT_TRUE(w.until(
            [&]() {
                const auto job = engine->jobForMediaFile(11);
                return job && job->status == DownloadStatus::completed;
            },
            60000));
        EXPECT_EQ(w.sentAs("POST", QStringLiteral("/api/devices/me/heartbeat")).size(), 1u);

        // Later polls repeat nothing.
        for (int i = 0; i < 2; ++i) {
            const auto before = w.sentAs("GET", kRequests).size();
            w.clock->advance(RequestsService::kPollMs);
            ASSERT_TRUE(w.until([&]() { return w.sentAs("GET", kRequests).size() > before; }));
            w.until([]() { return false; }, 200);
        }
        // The finished download has a notification of its own; the request's
        // came once.
        const auto ready =
            std::count_if(receiver.shown.begin(), receiver.shown.end(),
                          [](const auto& n) { return n.first.contains(u"is ready"); });
        EXPECT_EQ(ready, 1);
        EXPECT_EQ(w.sentAs("POST", QStringLiteral("/api/devices/me/heartbeat")).size(), 1u);
        w.registry.read(engineProvider)->pauseAll();
    }
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("receiver"));
}

TEST(RequestsServer, AReadyRequestNotifiesOnTheBusAndDownloadsItsFile)
{
    if (qgetenv("OMBLA_REQUESTS_CHILD") == "bus")
        return _onBus();
    const QString runSession = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (runSession.isEmpty())
        GTEST_SKIP() << "dbus-run-session is not installed";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMBLA_REQUESTS_CHILD"), QStringLiteral("bus"));
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY",
                             "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"})
        env.remove(QString::fromLatin1(name));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        runSession,
        {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
         QStringLiteral(
             "--gtest_filter=RequestsServer.AReadyRequestNotifiesOnTheBusAndDownloadsItsFile")});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool finished = child.waitForFinished(180000);
    if (!finished)
        child.kill();
    const QByteArray output = child.readAll();
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// What a ready request's Download queues: the requested seasons' episodes
// without a live job, or a film's file unless it has a job that has not
// failed. The titles are the test server's, the engine a recording double.
TEST(RequestsServer, DownloadQueuesWhatThisComputerLacks)
{
    auto engine = std::make_shared<FakeEngine>();
    SocialWorld w(false,
                  {reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine))});
    auto actions = w.registry.read(requestActionsProvider);
    auto request = [](const char* json) {
        return models::MediaRequest::fromJson(Json::parse(json));
    };

    // Gamma Show (title 3): season 1 has files 31 and 32; 31 is queued already.
    engine->list = {FakeEngine::job(31, DownloadStatus::queued)};
    EXPECT_EQ(w.settle(actions->download(request(R"({"kind":"show","title_id":3,"seasons":[1]})"))),
              1);
    EXPECT_EQ(w.settle(actions->download(request(R"({"kind":"show","title_id":3,"seasons":[2]})"))),
              0);
    EXPECT_EQ(w.settle(actions->download(request(R"({"kind":"show","title_id":3})"))), 1);
    EXPECT_EQ(w.settle(actions->download(request(R"({"kind":"show"})"))), 0) << "no title yet";

    // Alpha Film (title 1), file 11.
    const struct
    {
        std::optional<DownloadStatus> job;
        int queued;
    } films[] = {{std::nullopt, 1},
                 {DownloadStatus::failed, 1},
                 {DownloadStatus::completed, 0},
                 {DownloadStatus::downloading, 0}};
    for (const auto& c : films) {
        engine->list.clear();
        if (c.job)
            engine->list.push_back(FakeEngine::job(11, *c.job));
        EXPECT_EQ(w.settle(actions->download(request(R"({"kind":"movie","title_id":1})"))),
                  c.queued);
    }
}

} // namespace
} // namespace ombla::test

#include "requests_server_test.moc"
