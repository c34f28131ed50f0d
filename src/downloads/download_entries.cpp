// The registry's download engine: its settings, where its files go, where
// its usage events go and what a finished download sets off.
#include "downloads/download_engine.h"

#include "account/api_entries.h"
#include "core/app_log.h"
#include "core/async.h"
#include "downloads/chunked_transfer.h"
#include "downloads/download_failures.h"
#include "downloads/http_download_engine.h"
#include "state/disk_space_entry.h"
#include "state/disk_usage_entry.h"
#include "state/notifications_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "telemetry/telemetry_entries.h"

#include <chrono>

namespace ombla {

namespace {

const QString kEngineEntryLog = QStringLiteral("downloads");

EngineConfig appEngineConfig(int maxConcurrent)
{
    return EngineConfig{
        .chunkSize = qint64(16) << 20,
        .progressiveChunkSize = qint64(4) << 20,
        .connections = 6,
        .maxConcurrent = maxConcurrent,
        .reserveBytes = qint64(1) << 30,
        .readTimeout = std::chrono::seconds(45),
        .tickInterval = std::chrono::milliseconds(500),
        .backoff =
            [](int attempt, std::function<double()> random) {
                return defaultBackoff(attempt, std::move(random));
            },
    };
}

// The callbacks reach the registry through this, and it is cut off when the
// entry is disposed: a run winding down after that must not read a registry
// that is being torn down.
struct EngineWiring
{
    reg::Registry* registry = nullptr;
    bool alive = true;
};

QString downloadFolder(const std::shared_ptr<EngineWiring>& w)
{
    if (!w->alive)
        return {};
    return effectiveDownloadDir(w->registry->read(prefsProvider).downloadDir);
}

QString currentServer(const std::shared_ptr<EngineWiring>& w)
{
    if (!w->alive)
        return {};
    return serverOrigin(w->registry->read(prefsProvider).serverUrl);
}

void addEvent(const std::shared_ptr<EngineWiring>& w, const QString& name, const Json& fields)
{
    if (!w->alive)
        return;
    try {
        if (auto queue = w->registry->read(eventQueueProvider))
            queue->add(name, fields);
    } catch (const std::exception& e) {
        // No account folder yet: the event is lost, the download goes on.
        appLog().warn(kEngineEntryLog, QStringLiteral("download event not queued"),
                      {{"event", name.toStdString()}, {"error", std::string(e.what())}});
    }
}

void completed(const std::shared_ptr<EngineWiring>& w, const DownloadJob& job)
{
    if (!w->alive)
        return;
    const QString name = job.file.isEpisode()
                             ? job.file.titleName + QLatin1Char(' ') + job.file.episodeCode()
                             : job.file.titleName;
    if (auto notifications = w->registry->read(notificationsProvider))
        detach(notifications->show(QStringLiteral("Download complete"),
                                   name + QStringLiteral(" is ready to watch 🍿")),
               kEngineEntryLog);
    if (auto hook = w->registry->read(downloadCompletedHookProvider))
        hook(job);
}

// Holds the engine until its runs have wound down.
QCoro::Task<void> disposeEngine(std::shared_ptr<HttpDownloadEngine> engine)
{
    auto disposing = engine->dispose();
    co_await std::move(disposing);
}

} // namespace

std::shared_ptr<DownloadEngine> buildDownloadEngine(reg::Ref& ref)
{
    const AppPaths paths = ref.watch(appPathsProvider);
    auto client = ref.watch(httpClientProvider);
    auto diskSpace = ref.watch(diskSpaceProvider);
    const int maxConcurrent = ref.read(prefsProvider).maxConcurrent;

    auto wiring = std::make_shared<EngineWiring>();
    wiring->registry = &ref.registry();
    auto engine = std::make_shared<HttpDownloadEngine>(
        appEngineConfig(maxConcurrent), std::move(client), std::move(diskSpace),
        [wiring]() { return downloadFolder(wiring); },
        [wiring](const DownloadJob& job) { completed(wiring, job); },
        [wiring](const QString& name, const Json& fields) { addEvent(wiring, name, fields); },
        paths.downloadsStateDir(), [wiring]() { return currentServer(wiring); },
        std::make_shared<ChunkedRunLoop>());
    // The list loads and the queue starts on the loop; nothing waits here.
    engine->init();

    std::weak_ptr<HttpDownloadEngine> weak = engine;
    ref.listen(
        prefsProvider, [weak](const std::optional<AppPrefs>& previous, const AppPrefs& next) {
            auto e = weak.lock();
            if (!e)
                return;
            if (!previous || previous->maxConcurrent != next.maxConcurrent)
                e->setMaxConcurrent(next.maxConcurrent);
            // Jobs of the server signed in before wait; the new one's may start.
            if (previous && serverOrigin(previous->serverUrl) != serverOrigin(next.serverUrl))
                e->serverChanged();
        });
    ref.onDispose([wiring, engine]() {
        wiring->alive = false;
        detach(disposeEngine(engine), kEngineEntryLog);
    });
    return engine;
}

} // namespace ombla
