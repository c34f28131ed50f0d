#include "services/library_maintenance.h"

#include "core/json_file.h"
#include "core/prefs.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "downloads/download_names.h"
#include "services/watch_store.h"
#include "state/prefs_entries.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <chrono>
#include <vector>

namespace ombla {

namespace {

const QString kMetaSuffix = QStringLiteral(".omblameta.json");

struct FoundMeta
{
    QString path;
    Json value;
};

// Runs on a pool thread: every metadata file below the folder (links not
// followed) and what it holds, if it reads as JSON.
std::vector<FoundMeta> _listMetadata(QString root)
{
    std::vector<FoundMeta> out;
    try {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(kMetaSuffix) || it.fileInfo().isSymLink())
                continue;
            if (auto value = JsonFile::readSync(path))
                out.push_back({path, std::move(*value)});
        }
    } catch (...) {
        // A listing that fails ends the walk with what it found.
    }
    return out;
}

class RegistryLibraryMaintenance final : public LibraryMaintenance
{
public:
    explicit RegistryLibraryMaintenance(reg::Registry* registry) : m_registry(registry) {}

    QCoro::Task<int> adoptExisting() override { return _adopt(m_registry); }
    QCoro::Task<int> cleanupWatched() override { return _cleanup(m_registry); }

private:
    static QString _downloadFolder(reg::Registry* r)
    {
        const QString dir = r->read(prefsProvider).downloadDir;
        return dir.isEmpty() ? defaultDownloadDir() : dir;
    }

    static QCoro::Task<int> _adopt(reg::Registry* r)
    {
        const QString root = _downloadFolder(r);
        // Held across the listing; the registry is not read after it.
        const auto engine = r->read(engineProvider);
        if (!engine || !QFileInfo(root).isDir())
            co_return 0;
        QFuture<std::vector<FoundMeta>> listing = QtConcurrent::run(_listMetadata, root);
        const std::vector<FoundMeta> found = co_await listing;
        int adopted = 0;
        for (const FoundMeta& meta : found) {
            try {
                if (!meta.value.is_object())
                    continue;
                const auto snapshot = FileSnapshot::fromJson(meta.value);
                if (!snapshot)
                    continue;
                // The name is the file's own: whatever it says, the video
                // is looked for beside its metadata and nowhere else.
                const QString video = QFileInfo(meta.path).absoluteDir().filePath(
                    sanitizeFileName(snapshot->fileName, QStringLiteral("video.mkv")));
                if (!QFileInfo(video).isFile())
                    continue;
                const auto at = parseUtcTime(
                    json::toString(json::member(meta.value, "completed_at")).value_or(QString()));
                if (engine->adoptCompleted(*snapshot, video, at))
                    ++adopted;
            } catch (const std::exception&) {
                // This entry only (or an engine disposed meanwhile, which
                // refuses every one); the walk goes on.
            }
        }
        co_return adopted;
    }

    static QCoro::Task<int> _cleanup(reg::Registry* r)
    {
        if (!r->read(prefsProvider).autoDeleteWatched)
            co_return 0;
        const auto engine = r->read(engineProvider);
        if (!engine)
            co_return 0;
        const qint64 nowUs = Scheduler::instance().wallUs();
        const WatchMap watched = r->read(watchStoreProvider);
        int deleted = 0;
        for (const DownloadJob& job : engine->jobs()) {
            if (job.status != DownloadStatus::completed)
                continue;
            // After an import of a different version the file on disk is
            // the only copy: the server has none of it to download again.
            if (job.file.localVersion)
                continue;
            const auto state = watched.get(job.file.mediaFileId);
            if (!state || !state->completed)
                continue;
            const qint64 days = (nowUs - state->updatedAtUs) / (qint64(86'400) * 1'000'000);
            if (days < kWatchedKeepDays)
                continue;
            auto deleting = engine->deleteCompleted(job.id);
            co_await std::move(deleting);
            ++deleted;
        }
        co_return deleted;
    }

    reg::Registry* m_registry;
};

} // namespace

std::shared_ptr<LibraryMaintenance> buildLibraryMaintenance(reg::Ref& ref)
{
    return std::make_shared<RegistryLibraryMaintenance>(&ref.registry());
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<LibraryMaintenance>>
    libraryMaintenanceProvider("libraryMaintenanceProvider", buildLibraryMaintenance);

} // namespace ombla
