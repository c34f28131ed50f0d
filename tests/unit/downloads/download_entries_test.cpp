// The registry's download engine: built once with the app's settings, its
// list in the support folder's "downloads", its events in the account's
// outbox, its parallel jobs following the preference, and the published
// downloads state following its change notices.

#include "downloads/download_engine.h"
#include "downloads/downloads_state.h"
#include "downloads/http_download_engine.h"
#include "state/notifications_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "support/async_test.h"
#include "telemetry/telemetry_entries.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace ombla::test {
namespace {

class NoNotifications final : public AppNotifications
{
public:
    QCoro::Task<void> show(QString, QString) override { co_return; }
};

QCoro::Task<void> refuseBatch(std::vector<Json>)
{
    throw std::runtime_error("no server in this test");
    co_return;
}

struct EngineEntry
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<EventQueue> queue;
    std::unique_ptr<reg::Registry> registry;

    EngineEntry()
    {
        queue = std::make_shared<EventQueue>(dir.filePath(QStringLiteral("outbox.json")),
                                             refuseBatch);
        queue->setEnabled(false);
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(eventQueueProvider, queue),
            reg::overrideValue(notificationsProvider, std::shared_ptr<AppNotifications>(
                                                          std::make_shared<NoNotifications>())),
        });
        // Nothing listens on port 1 of loopback: a started job fails to
        // connect and waits, and no request leaves this machine.
        registry->holder(prefsProvider).update([this](const AppPrefs& p) {
            return p.copyWith({.serverUrl = QStringLiteral("http://127.0.0.1:1"),
                               .downloadDir = dir.filePath(QStringLiteral("videos")),
                               .maxConcurrent = 2});
        });
    }
    ~EngineEntry() { registry.reset(); }

    HttpDownloadEngine& engine()
    {
        return static_cast<HttpDownloadEngine&>(*registry->read(engineProvider));
    }
};

FileSnapshot film(qint64 id)
{
    FileSnapshot f;
    f.mediaFileId = id;
    f.titleId = id * 10;
    f.fileName = QStringLiteral("Film %1.mkv").arg(id);
    f.titleName = QStringLiteral("Film %1").arg(id);
    f.size = 1000;
    return f;
}

TEST(DownloadEngineEntry, BuiltOnceWithTheAppSettingsAndThePreferences)
{
    EngineEntry e;
    HttpDownloadEngine& engine = e.engine();
    EXPECT_EQ(&engine, &e.engine());
    const EngineConfig& c = engine.config();
    EXPECT_EQ(c.chunkSize, 16 << 20);
    EXPECT_EQ(c.progressiveChunkSize, 4 << 20);
    EXPECT_EQ(c.connections, 6);
    EXPECT_EQ(c.reserveBytes, qint64(1) << 30);
    EXPECT_EQ(c.readTimeout, std::chrono::seconds(45));
    EXPECT_EQ(c.tickInterval, std::chrono::milliseconds(500));
    EXPECT_EQ(engine.maxConcurrent(), 2);
    EXPECT_EQ(engine.downloadRoot(), e.dir.filePath(QStringLiteral("videos")));
    EXPECT_EQ(engine.listFilePath(),
              e.dir.filePath(QStringLiteral("downloads/") + HttpDownloadEngine::kListFileName));

    // Both preferences apply without a new engine: the folder to jobs
    // made afterwards, the parallel count at once (clamped by the engine).
    e.registry->holder(prefsProvider).update([&e](const AppPrefs& p) {
        return p.copyWith({.downloadDir = e.dir.filePath(QStringLiteral("other")),
                           .maxConcurrent = 7});
    });
    EXPECT_EQ(&engine, &e.engine());
    EXPECT_EQ(engine.maxConcurrent(), 3);
    EXPECT_EQ(engine.downloadRoot(), e.dir.filePath(QStringLiteral("other")));
}

TEST(DownloadEngineEntry, EventsGoToTheOutboxAndTheStateFollowsTheEngine)
{
    EngineEntry e;
    EXPECT_EQ(e.registry->read(downloadsProvider).revision, 0);
    EXPECT_TRUE(e.registry->read(downloadsProvider).jobs.empty());

    const DownloadJob job = e.engine().enqueue(film(5));
    e.engine().pause(job.id);
    e.clock->advance(1);

    EXPECT_GE(e.queue->size(), 1u);
    const DownloadsState s = e.registry->read(downloadsProvider);
    EXPECT_GE(s.revision, 2);
    ASSERT_EQ(s.jobs.size(), 1u);
    EXPECT_EQ(s.jobs[0].id, job.id);
    EXPECT_EQ(s.jobs[0].status, DownloadStatus::paused);
    EXPECT_TRUE(QFile::exists(e.engine().listFilePath()));
}

} // namespace
} // namespace ombla::test
