/*
 * Holds the ordered table of background services and runs it once through from top to bottom.
 * Small adapters give the differing start functions one signature, so each table entry is just a
 * name and a function pointer. Whatever a service returns to be kept alive goes into the caller's
 * keep list, and a service that throws a standard exception is logged and passed over.
 */
#include "app/first_frame_starts.h"

#include "account/server_compat.h"
#include "companion/companion_start.h"
#include "core/app_log.h"
#include "looks/app_icon.h"
#include "services/clock_sync.h"
#include "services/live_channel.h"
#include "services/offline_library_start.h"
#include "services/people_events_start.h"
#include "services/reactions_start.h"
#include "services/requests_start.h"
#include "services/session_refresh.h"
#include "services/telemetry_start.h"
#include "services/timezone_sync_start.h"
#include "services/together/packs_entries.h"
#include "services/together/together_start.h"
#include "streaming/streaming_start.h"
#include "travel/travel_start.h"
#include "tv/tv_mode_start.h"
#include "updates/updater_start.h"

namespace ombla {

namespace {
// The start function is a template argument, not a captured value, so each instantiation is an
// ordinary function that fits the plain pointer in StartItem.
template <void (*F)(reg::Registry&)> void _plain(reg::Registry& registry, KeepList&)
{
    F(registry);
}

template <typename T> void _hold(KeepList& keep, T value)
{
    // The shared pointer to void still remembers how to destroy a T, so releasing the entry runs
    // the destructor of the held value. Moving the value in lets move-only types be held too.
    keep.push_back(std::make_shared<T>(std::move(value)));
}

void _liveChannel(reg::Registry& registry, KeepList& keep)
{
    _hold(keep, startLiveChannel(registry));
}

void _clockSync(reg::Registry& registry, KeepList&)
{
    registry.read(clockSyncProvider)->start();
}

void _compat(reg::Registry& registry, KeepList& keep)
{
    auto channel = registry.read(liveChannelProvider);
    _hold(keep, startCompat(registry, channel->connectedChanges()));
    // The watch listens to the channel's broadcast, so the channel is held
    // as long as the watch.
    keep.push_back(channel);
}

void _streaming(reg::Registry& registry, KeepList& keep)
{
    // The result already converts to a shared pointer, so it is pushed as it is; wrapping it with
    // _hold would only add a second layer.
    keep.push_back(startStreaming(registry));
}

void _travel(reg::Registry& registry, KeepList& keep)
{
    keep.push_back(startTravel(registry));
}

void _packs(reg::Registry& registry, KeepList& keep)
{
    _hold(keep, startPacks(registry));
}

void _appIcon(reg::Registry& registry, KeepList& keep)
{
    keep.push_back(startAppIcon(registry));
}

void _companion(reg::Registry& registry, KeepList& keep)
{
    // An empty result is not stored, so the keep list gains no null entry here.
    if (auto sub = startCompanionCommands(registry))
        keep.push_back(std::move(sub));
}
} // namespace

const std::vector<StartItem>& firstFrameStartList()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    // Entry order is start order.
    static const std::vector<StartItem> list = {
        {"telemetry", _plain<startTelemetry>},
        {"media requests", _plain<startRequestsService>},
        {"offline library", _plain<startOfflineLibrary>},
        {"live channel", _liveChannel},
        {"server clock", _clockSync},
        {"watch together", _plain<startTogether>},
        {"reactions", _plain<startReactionsService>},
        {"packs", _packs},
        {"app updater", _plain<startUpdater>},
        {"app icon", _appIcon},
        {"session refresh", _plain<startSessionRefresh>},
        {"compatibility watch", _compat},
        {"people events", _plain<startPeopleEvents>},
        {"time-zone sync", _plain<startTimezoneSync>},
        {"tv mode", _plain<startTvMode>},
        {"companion commands", _companion},
        {"travel routing", _travel},
        {"streaming", _streaming},
    };
    return list;
}

void runFirstFrameStarts(reg::Registry& registry, KeepList& keep,
                         const std::vector<StartItem>& list)
{
    for (const auto& item : list) {
        // One service that cannot start must not keep the others down.
        try {
            // Entries a service added to keep before throwing stay there, since nothing is rolled
            // back.
            item.start(registry, keep);
        } catch (const std::exception& e) {
            appLog().warn(QStringLiteral("app"), QStringLiteral("service did not start"),
                          {{"service", item.name}, {"error", std::string(e.what())}});
        }
    }
}

} // namespace ombla
