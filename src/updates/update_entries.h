#pragma once

#include "core/json.h"
#include "downloads/downloads_state.h"
#include "nav/route_location.h"
#include "registry/registry.h"
#include "services/now_playing.h"
#include "services/together/together_controller.h"
#include "updates/update_feed.h"
#include "updates/update_policy.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The configured feed address and key (build settings).
QString configuredUpdateFeed();
QString configuredUpdatePublicKey();

// The release feed, none without a usable address.
std::shared_ptr<UpdateFeed> buildUpdateFeed(reg::Ref& ref);
inline const reg::ValueProvider<std::shared_ptr<UpdateFeed>>
    updateFeedProvider("updateFeedProvider", buildUpdateFeed);

inline const reg::ValueProvider<QString>
    updatePublicKeyProvider("updatePublicKeyProvider",
                            [](reg::Ref&) { return configuredUpdatePublicKey(); });

// Where the updater's usage events go ("update_installed", "update_failed"):
// the account's event queue.
using UpdateEventSink = std::function<void(const QString& type, const Json& payload)>;
UpdateEventSink buildUpdateEventSink(reg::Ref& ref);
inline const reg::ValueProvider<UpdateEventSink> updateEventSinkProvider("updateEventSinkProvider",
                                                                         buildUpdateEventSink);

// Stops the download engine (5 s at most, failures ignored), then ends the
// event loop with exit code 0.
using UpdateExit = std::function<QCoro::Task<void>()>;
UpdateExit buildUpdateExit(reg::Ref& ref);
inline const reg::ValueProvider<UpdateExit> updateExitProvider("updateExitProvider",
                                                               buildUpdateExit);
inline constexpr qint64 kEngineStopMs = 5'000;

// What holds a restart back: "together" (a session, or a together route),
// "playing" (something plays, or a player route), or none.
std::optional<QString> restartBlockerFor(bool inSession, bool playing, const QString& route);
inline const reg::ValueProvider<std::optional<QString>>
    restartBlockerProvider("restartBlockerProvider", [](reg::Ref& ref) {
        const bool inSession = ref.watch(
            togetherProvider, [](const TogetherState& s) { return s.session.has_value(); });
        const bool playing = ref.watch(
            nowPlayingProvider, [](const std::optional<NowPlaying>& n) { return n.has_value(); });
        return restartBlockerFor(inSession, playing, ref.watch(routeLocationProvider));
    });

// The updater downloads nothing while something plays or a download runs.
inline const reg::ValueProvider<bool>
    updateDownloadBusyProvider("updateDownloadBusyProvider", [](reg::Ref& ref) {
        const bool playing = ref.watch(
            nowPlayingProvider, [](const std::optional<NowPlaying>& n) { return n.has_value(); });
        return playing || ref.watch(downloadsProvider,
                                    [](const DownloadsState& s) { return s.anyDownloading(); });
    });

} // namespace ombla
