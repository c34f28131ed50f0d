#pragma once

// What keeps downloaded titles browsable and good-looking without the
// server: a fresh catalog snapshot and the artwork of every download and
// every catalog poster saved on disk.

#include "api/models/title_models.h"
#include "core/scheduler.h"
#include "downloads/download_job.h"
#include "registry/registry.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// One artwork at one width, as it is saved for offline use.
struct ArtRequest
{
    QString path;
    int width = 0;
    bool operator==(const ArtRequest&) const = default;
};

// The artwork kept for one downloaded file, in the order it is fetched:
// the episode's still, then (unless the title's own artwork was already
// handled) the poster, backdrop, logo and the photos of the first cast
// members of the title page, when one is given. Missing artwork asks
// nothing.
std::vector<ArtRequest> offlineArtFor(const FileSnapshot& file, bool titleDone,
                                      const std::optional<models::TitleDetail>& page);

class OfflineLibrary : public std::enable_shared_from_this<OfflineLibrary>
{
public:
    static constexpr qint64 kFirstSyncMs = 5'000;
    static constexpr qint64 kSyncPeriodMs = 1'800'000;
    static constexpr qint64 kSnapshotMaxAgeMs = 21'600'000;
    static constexpr int kPrefetchWorkers = 3;
    static constexpr int kCastPhotos = 12;
    static constexpr int kCatalogPosterWidth = 342;

    explicit OfflineLibrary(reg::Registry* registry) : m_registry(registry) {}
    OfflineLibrary(const OfflineLibrary&) = delete;
    OfflineLibrary& operator=(const OfflineLibrary&) = delete;

    // Once, after the first frame: a sync 5 s later and every 30 minutes,
    // and one at once each time the app comes back online, which also
    // makes title pages and the home page fetch again. Later calls do
    // nothing.
    void start();
    // Refreshes the snapshot when it is missing or older than 6 hours
    // (always on the first sync of a run), then saves the artwork of every
    // completed download and every catalog poster. Skipped while signed
    // out or while another sync runs; never fails.
    QCoro::Task<void> sync();
    // Saves the artwork of one downloaded file; never fails.
    QCoro::Task<void> saveForOffline(FileSnapshot file, bool titleDone = false);
    // Stops the timers and the online listener; work in flight winds down
    // without touching the registry again.
    void dispose();

    bool started() const { return m_started; }
    bool syncing() const { return m_syncing; }

private:
    static QCoro::Task<void> _sync(std::shared_ptr<OfflineLibrary> self);
    static QCoro::Task<void> _syncSteps(std::shared_ptr<OfflineLibrary> self);
    static QCoro::Task<void> _save(std::shared_ptr<OfflineLibrary> self, FileSnapshot file,
                                   bool titleDone);
    // At most three fetches at once, started in list order; each worker
    // stops at the first request it takes while the app is offline.
    static QCoro::Task<void> _prefetch(std::shared_ptr<OfflineLibrary> self,
                                       std::vector<ArtRequest> requests);
    void _backOnline();
    bool _online() const;
    void _startSync();

    reg::Registry* m_registry;
    bool m_started = false;
    bool m_syncing = false;
    bool m_disposed = false;
    // Monotonic time of this object's last snapshot refresh, in memory only.
    std::optional<qint64> m_lastSnapshotAtMs;
    Timer m_firstSync;
    Timer m_periodic;
    reg::Subscription m_online;
};

// The one offline library; built once (it watches nothing), started by the
// first-frame start list.
extern const reg::ValueProvider<std::shared_ptr<OfflineLibrary>> offlineLibraryProvider;

// Fills downloadCompletedHookProvider: a finished download saves its
// title's artwork, not awaited.
reg::Override offlineLibraryCompletionHook();
// Fills importArtworkSaverProvider: an imported file's artwork is saved
// before its import counts as done.
reg::Override offlineLibraryImportSaver();

} // namespace ombla
