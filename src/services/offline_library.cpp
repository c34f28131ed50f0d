/*
 * Saves a catalog snapshot and artwork to disk so that titles stay browsable offline. Timers and
 * the return of the connection start _sync, while a finished download or an import goes straight
 * to _save. Both paths end in _prefetch, where a few workers drain one shared list of requests.
 * The coroutines are static and take a shared pointer to the library, so it outlives any work in
 * flight. m_disposed tells that work to stop using the registry, and m_syncing lets one sync run
 * at a time.
 */
#include "services/offline_library.h"

#include "services/offline_library_start.h"

#include "account/auth_controller.h"
#include "core/async.h"
#include "downloads/download_engine.h"
#include "services/catalog_entries.h"
#include "services/import_controller.h"
#include "state/app_entries.h"
#include "state/art_prefetch_entry.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace ombla {

namespace {

const QString kOfflineLog = QStringLiteral("offline");

void _ask(std::vector<ArtRequest>& out, const std::optional<QString>& path,
          std::initializer_list<int> widths)
{
    if (!path || path->isEmpty())
        return;
    for (int width : widths)
        out.push_back({*path, width});
}

// The requests the workers share; each takes the next one and moves the
// cursor on in the same step, so no two fetch the same request.
struct ArtCursor
{
    std::vector<ArtRequest> requests;
    std::size_t next = 0;
};

QCoro::Task<void> _prefetchWorker(std::shared_ptr<ArtCursor> cursor,
                                  std::shared_ptr<ArtPrefetcher> art, std::function<bool()> online)
{
    while (cursor->next < cursor->requests.size()) {
        const ArtRequest request = cursor->requests[cursor->next++];
        // The request just taken is dropped, not put back, so its picture waits for a later sync.
        if (!online())
            co_return;
        try {
            auto fetching = art->prefetch(request.path, request.width);
            co_await std::move(fetching);
        } catch (...) {
            // A failed picture is fetched again at the next sync.
        }
    }
}

} // namespace

// A first file with all its pictures and a full cast gives 2 + 2 + 2 + 2 + 12 = 20 requests. A
// later episode of the same title gives at most the 2 for its still.
std::vector<ArtRequest> offlineArtFor(const FileSnapshot& file, bool titleDone,
                                      const std::optional<models::TitleDetail>& page)
{
    std::vector<ArtRequest> out;
    _ask(out, file.still, {342, 500});
    if (titleDone)
        return out;
    _ask(out, file.poster, {185, 342});
    _ask(out, file.backdrop, {780, 1920});
    _ask(out, file.logo, {342, 780});
    if (page) {
        // The smaller of the two counts keeps the loop inside a short cast list: 5 members give 5
        // rounds, 40 give 12. A member without a photo still uses up one of the 12 places.
        const qsizetype cast = std::min<qsizetype>(page->cast.size(), OfflineLibrary::kCastPhotos);
        for (qsizetype i = 0; i < cast; ++i)
            _ask(out, page->cast[i].profile, {185});
    }
    return out;
}

void OfflineLibrary::start()
{
    // m_started is not cleared again, so a disposed library cannot be restarted.
    if (m_started || m_disposed)
        return;
    m_started = true;
    // The timers and the subscription are members of this object, so a strong pointer in their
    // callbacks would form a cycle and keep the library alive for good. This needs the library to
    // be owned by a shared_ptr; otherwise lock() gives null and the callbacks do nothing.
    std::weak_ptr<OfflineLibrary> weak = weak_from_this();
    m_online =
        m_registry->listen(onlineProvider, [weak](const std::optional<bool>& before, bool now) {
            // Only the way back from offline counts, not the first report.
            if (!before || *before || !now)
                return;
            if (auto self = weak.lock())
                self->_backOnline();
        });
    m_firstSync = Timer::singleShot(kFirstSyncMs, [weak]() {
        if (auto self = weak.lock())
            self->_startSync();
    });
    // A tick that lands while an earlier sync still runs is dropped by _sync, not queued.
    m_periodic = Timer::periodic(kSyncPeriodMs, [weak]() {
        if (auto self = weak.lock())
            self->_startSync();
    });
}

void OfflineLibrary::_startSync()
{
    detach(sync(), kOfflineLog);
}

void OfflineLibrary::_backOnline()
{
    if (m_disposed)
        return;
    m_registry->holder(titlePagesEpochProvider).refetchAll();
    m_registry->invalidate(homeProvider);
    _startSync();
}

void OfflineLibrary::dispose()
{
    // Set before the timers stop, so a coroutine that resumes later sees it at its next check.
    m_disposed = true;
    m_firstSync.cancel();
    m_periodic.cancel();
    m_online.reset();
}

bool OfflineLibrary::_online() const
{
    // The order matters: once disposed, the test ends before m_registry is read.
    return !m_disposed && m_registry->read(onlineProvider);
}

QCoro::Task<void> OfflineLibrary::sync()
{
    // The shared pointer moves into the coroutine's frame and keeps the object alive across each
    // wait. shared_from_this() throws when no shared_ptr owns the library.
    return _sync(shared_from_this());
}

QCoro::Task<void> OfflineLibrary::saveForOffline(FileSnapshot file, bool titleDone)
{
    return _save(shared_from_this(), std::move(file), titleDone);
}

QCoro::Task<void> OfflineLibrary::_sync(std::shared_ptr<OfflineLibrary> self)
{
    // Nothing suspends between this test and setting m_syncing below, so two calls on the event
    // loop cannot both get through.
    if (self->m_syncing || self->m_disposed)
        co_return;
    // An account state that cannot be read counts as signed out.
    try {
        if (!self->m_registry->read(authProvider).token)
            co_return;
    } catch (...) {
        co_return;
    }
    self->m_syncing = true;
    try {
        auto steps = _syncSteps(self);
        co_await std::move(steps);
    } catch (...) {
        // A sync that fails (most often: the server cannot be reached) ends
        // quietly; the next one tries again.
    }
    // Placed after the catch so that a failed sync clears the flag too; left set, it would block
    // later syncs. The early returns above happen before it is set.
    self->m_syncing = false;
}

QCoro::Task<void> OfflineLibrary::_syncSteps(std::shared_ptr<OfflineLibrary> self)
{
    std::shared_ptr<CatalogRepository> catalog = self->m_registry->read(catalogProvider);
    auto reading = catalog->snapshot();
    std::optional<QList<models::TitleCard>> cards = co_await std::move(reading);
    if (self->m_disposed)
        co_return;
    const qint64 now = Scheduler::instance().monotonicMs();
    // m_lastSnapshotAtMs starts empty, so the first sync refreshes even when a saved snapshot was
    // read. After a refresh at 10,000 ms, a sync at 21,610,000 ms finds an age of exactly
    // 21,600,000 and keeps the snapshot; one millisecond later it would refresh.
    if (!cards || !self->m_lastSnapshotAtMs ||
        now - *self->m_lastSnapshotAtMs > kSnapshotMaxAgeMs) {
        auto refreshing = catalog->refreshSnapshot();
        cards = co_await std::move(refreshing);
        // Taken after the download, so a slow one does not count towards the age. A refresh that
        // throws skips this line and the artwork below, and the next sync tries the refresh again.
        self->m_lastSnapshotAtMs = Scheduler::instance().monotonicMs();
        if (self->m_disposed)
            co_return;
    }

    std::vector<DownloadJob> jobs;
    // Without an engine the job list stays empty and the catalog posters are still fetched.
    if (auto engine = self->m_registry->read(engineProvider))
        jobs = engine->jobs();
    QSet<qint64> titlesDone;
    for (const DownloadJob& job : jobs) {
        if (job.status != DownloadStatus::completed)
            continue;
        // A series' own artwork once per sync; every episode's still.
        const bool titleDone = titlesDone.contains(job.file.titleId);
        // With three completed episodes of one title, the first is saved with titleDone false and
        // the other two with true.
        titlesDone.insert(job.file.titleId);
        auto saving = _save(self, job.file, titleDone);
        // Files are saved one after another, so this loop has at most one group of prefetch
        // workers running.
        co_await std::move(saving);
        if (self->m_disposed)
            co_return;
    }

    // Catalog posters come last, so artwork of downloaded titles goes first if the connection
    // drops midway.
    std::vector<ArtRequest> posters;
    for (const models::TitleCard& card : *cards)
        _ask(posters, card.poster, {kCatalogPosterWidth});
    auto fetching = _prefetch(self, std::move(posters));
    co_await std::move(fetching);
}

QCoro::Task<void> OfflineLibrary::_save(std::shared_ptr<OfflineLibrary> self, FileSnapshot file,
                                        bool titleDone)
{
    try {
        std::optional<models::TitleDetail> page;
        // The page is needed only for the cast photos, so it is not read when the title's own
        // artwork was already handled.
        if (!titleDone && !self->m_disposed) {
            // From the server, or the saved copy while offline; without it
            // the cast photos are left out and the rest still saved.
            try {
                std::shared_ptr<CatalogRepository> catalog =
                    self->m_registry->read(catalogProvider);
                auto reading = catalog->title(file.titleId);
                page = co_await std::move(reading);
            } catch (...) {
            }
        }
        auto fetching = _prefetch(self, offlineArtFor(file, titleDone, page));
        co_await std::move(fetching);
    } catch (...) {
        // Saving artwork is best effort: the next sync tries again.
    }
}

QCoro::Task<void> OfflineLibrary::_prefetch(std::shared_ptr<OfflineLibrary> self,
                                            std::vector<ArtRequest> requests)
{
    // Checked before the registry is read, because the library may have been disposed while _save
    // waited for the page.
    if (requests.empty() || self->m_disposed)
        co_return;
    std::shared_ptr<ArtPrefetcher> art = self->m_registry->read(artPrefetchProvider);
    if (!art)
        co_return;
    auto cursor = std::make_shared<ArtCursor>(ArtCursor{std::move(requests), 0});
    std::function<bool()> online = [self]() { return self->_online(); };
    std::vector<QCoro::Task<void>> workers;
    workers.reserve(kPrefetchWorkers);
    // A QCoro task starts running when it is created, so the workers overlap and the loop below
    // only waits for the last to end. With two requests, the third worker may find the list used
    // up and end at once.
    for (int i = 0; i < kPrefetchWorkers; ++i)
        workers.push_back(_prefetchWorker(cursor, art, online));
    for (auto& worker : workers)
        co_await std::move(worker);
}

reg::Override offlineLibraryCompletionHook()
{
    return reg::overrideWith(
        downloadCompletedHookProvider, std::function<CompletedHook(reg::Ref&)>([](reg::Ref& ref) {
            // Kept as a weak pointer so that the hook does not prolong the library's life.
            std::weak_ptr<OfflineLibrary> library = ref.read(offlineLibraryProvider);
            return CompletedHook([library](const DownloadJob& job) {
                // titleDone keeps its default of false, so each finished download asks for the
                // title's own artwork as well as the still.
                if (auto l = library.lock())
                    detach(l->saveForOffline(job.file), kOfflineLog);
            });
        }));
}

namespace {

// A plain function, not a capturing coroutine lambda: its arguments live in
// the coroutine's frame for as long as it runs.
QCoro::Task<void> saveImported(std::weak_ptr<OfflineLibrary> library, FileSnapshot file)
{
    // The strong pointer stays in this coroutine's frame until the saving ends. If the library is
    // already gone, the task finishes at once and the import is not held up.
    if (auto l = library.lock()) {
        auto saving = l->saveForOffline(std::move(file));
        co_await std::move(saving);
    }
}

} // namespace

reg::Override offlineLibraryImportSaver()
{
    return reg::overrideWith(importArtworkSaverProvider,
                             std::function<OfflineArtworkSaver(reg::Ref&)>([](reg::Ref& ref) {
                                 std::weak_ptr<OfflineLibrary> library =
                                     ref.read(offlineLibraryProvider);
                                 return OfflineArtworkSaver([library](FileSnapshot file) {
                                     return saveImported(library, std::move(file));
                                 });
                             }));
}

void startOfflineLibrary(reg::Registry& registry)
{
    registry.read(offlineLibraryProvider)->start();
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<OfflineLibrary>>
    offlineLibraryProvider("offlineLibraryProvider", [](reg::Ref& ref) {
        auto library = std::make_shared<OfflineLibrary>(&ref.registry());
        // The callback holds a strong pointer, so the object still exists when dispose() runs.
        // Work in flight may keep it alive longer, which is why m_disposed is needed.
        ref.onDispose([library]() { library->dispose(); });
        return library;
    });

} // namespace ombla
