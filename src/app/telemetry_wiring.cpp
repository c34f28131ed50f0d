// The telemetry service's reach into the rest of the app: the registry
// entries of the features it reports on and acts for. Only the start-up
// wiring sees all of them.
#include "services/telemetry_service_entry.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "companion/companion_support.h"
#include "services/catalog_entries.h"
#include "services/download_actions_entry.h"
#include "services/library_maintenance.h"
#include "services/now_playing.h"
#include "services/watch_store.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/disk_space_entry.h"
#include "state/notifications_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "telemetry/telemetry_entries.h"
#include "travel/trip_passes.h"
#include "tv/tv_mode.h"

#include <stdexcept>

namespace ombla {

namespace {

// The shared pointer is taken by value so that the coroutine's frame keeps the actions alive while
// the download is being queued, even if the registry entry is replaced meanwhile.
QCoro::Task<DownloadJob> downloadFile(std::shared_ptr<DownloadActions> actions, qint64 mediaFileId)
{
    // Thrown inside the coroutine, so the caller meets it when awaiting the task and not at the
    // call.
    if (!actions)
        throw std::runtime_error("downloads are not available");
    auto queueing = actions->downloadFileId(mediaFileId);
    DownloadJob job = co_await std::move(queueing);
    co_return job;
}

// Holds its own share of the maintenance object across the await. With none there, the task
// completes without doing anything, unlike downloadFile, which reports an error.
QCoro::Task<void> adopt(std::shared_ptr<LibraryMaintenance> maintenance)
{
    if (!maintenance)
        co_return;
    auto running = maintenance->adoptExisting();
    co_await std::move(running);
}

QCoro::Task<void> cleanup(std::shared_ptr<LibraryMaintenance> maintenance)
{
    // A missing object means there is nothing to clean up, and the caller sees a normal finish.
    if (!maintenance)
        co_return;
    auto running = maintenance->cleanupWatched();
    co_await std::move(running);
}

// Both arguments are taken by value because the query can outlast the caller's variables. A
// missing provider gives nullopt, so the caller gets "unknown" rather than a size of zero.
QCoro::Task<std::optional<DiskSpace>> freeSpace(std::shared_ptr<DiskSpaceProvider> disk,
                                                QString folder)
{
    if (!disk)
        co_return std::nullopt;
    auto querying = disk->query(std::move(folder));
    auto space = co_await std::move(querying);
    co_return space;
}

} // namespace

// Fills the telemetry service's set of functions, so that the service needs no knowledge of the
// registry. Each lambda looks its entry up when called, so it follows entries that change or are
// rebuilt. They hold a plain pointer, so the registry must outlive the returned value and its
// copies.
TelemetryDeps telemetryDeps(reg::Registry& registry)
{
    reg::Registry* r = &registry;
    TelemetryDeps d;
    d.signedIn = [r]() { return r->read(authProvider).signedIn(); };
    d.api = [r]() { return r->read(apiProvider); };
    d.setOnline = [r](bool online) { reportOnline(*r, online); };
    // holder gives the object behind an entry, whose methods can act; read gives just its current
    // value.
    d.refreshMe = [r]() { return r->holder(authProvider).refreshMe(); };
    d.device = [r]() { return r->read(deviceInfoProvider); };
    d.prefs = [r]() { return r->read(prefsProvider); };
    // Takes a function rather than finished preferences, so the change is worked out from the
    // preferences handed to it and not from an older copy the service may hold.
    d.updatePrefs = [r](std::function<AppPrefs(const AppPrefs&)> change) {
        r->holder(prefsProvider).update(change);
    };
    d.notifications = [r]() { return r->read(notificationsProvider); };
    d.engine = [r]() { return r->read(engineProvider); };
    // The entry may be null; the check is left to the helper, so the failure arrives through the
    // task like other download errors.
    d.downloadFileId = [r](qint64 id) {
        return downloadFile(r->read(downloadActionsProvider), id);
    };
    d.adoptExisting = [r]() { return adopt(r->read(libraryMaintenanceProvider)); };
    d.cleanupWatched = [r]() { return cleanup(r->read(libraryMaintenanceProvider)); };
    d.diskSpace = [r](QString folder) {
        return freeSpace(r->read(diskSpaceProvider), std::move(folder));
    };
    d.syncWatchStore = [r]() { return r->holder(watchStoreProvider).sync(); };
    d.nowPlaying = [r]() { return r->read(nowPlayingProvider); };
    d.tvMode = [r]() { return r->read(tvModeProvider).active; };
    d.companionSupported = [r]() { return r->read(companionSupportedProvider); };
    d.tripPassTaker = [r]() { return tripPassTaker(*r); };
    d.addEvent = [r](QString type, Json payload) {
        r->read(eventQueueProvider)->add(type, std::move(payload));
    };
    // Read once, here, unlike the entries above: a later change of the paths does not reach this
    // value.
    d.autoQueueFile = registry.read(appPathsProvider).autoQueueFile();
    // The callbacks refer to the service directly, so the subscriptions returned here must end
    // before the service is destroyed.
    d.attach = [r](TelemetryService& service) {
        std::vector<reg::Subscription> subs;
        subs.push_back(r->listen(nowPlayingProvider,
                                 [&service](const std::optional<std::optional<NowPlaying>>& prev,
                                            const std::optional<NowPlaying>& next) {
                                     // prev has two layers: the outer is empty when there was no
                                     // earlier value, the inner when nothing was playing. Both
                                     // reach the service as nullopt.
                                     service.nowPlayingChanged(prev ? *prev : std::nullopt, next);
                                 }));
        subs.push_back(r->listen(
            authProvider, [&service](const std::optional<AuthState>& prev, const AuthState& next) {
                // The first notice passes nullopt instead of false, so the service can tell "not
                // known before" from "was signed out".
                service.authChanged(prev ? std::optional<bool>(prev->signedIn()) : std::nullopt,
                                    next.signedIn());
            }));
        // The home rows and the release schedule, from their first answer on.
        subs.push_back(r->listen(
            homeProvider,
            [&service](const std::optional<reg::AsyncValue<models::HomeData>>&,
                       const reg::AsyncValue<models::HomeData>& next) {
                // Other states are skipped, as the value is dereferenced on the next line and may
                // be absent in them. A reload or a failure therefore sends the service nothing.
                if (next.state == reg::AsyncValue<models::HomeData>::State::Data)
                    service.homeChanged(*next.value);
            },
            true));
        subs.push_back(r->listen(
            scheduleProvider,
            [&service](const std::optional<reg::AsyncValue<QList<models::ScheduleEntry>>>&,
                       const reg::AsyncValue<QList<models::ScheduleEntry>>& next) {
                // The same rule as for the home rows: the schedule is passed on just when an
                // answer is there.
                if (next.state == reg::AsyncValue<QList<models::ScheduleEntry>>::State::Data)
                    service.scheduleChanged(*next.value);
            },
            true));
        // Ownership goes to the caller, who decides how long the service keeps listening.
        return subs;
    };
    return d;
}

} // namespace ombla
