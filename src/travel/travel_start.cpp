/*
 * Connects the trip route to the rest of the program. startTravel starts the box link, hooks a
 * client chooser into the download engine and listens to the route; a changed address makes
 * routeMoved invalidate the server's readers and restart the live channel. The returned object
 * owns the subscription and the token that guards the chooser, so the caller must keep it for as
 * long as switching should work.
 */
#include "travel/travel_start.h"

#include "account/auth_controller.h"
#include "api/connection_policy.h"
#include "core/app_log.h"
#include "core/async.h"
#include "downloads/http_download_engine.h"
#include "services/catalog_entries.h"
#include "services/live_channel.h"
#include "travel/box_link.h"
#include "travel/box_playback.h"
#include "travel/trips_entries.h"

namespace ombla {

namespace {

std::optional<QString> routeAddress(const std::optional<TripRoute>& route)
{
    return route ? std::optional(route->baseUrl) : std::nullopt;
}

void routeMoved(reg::Registry& registry, bool toBox)
{
    appLog().info(QStringLiteral("travel"), toBox ? QStringLiteral("on the trip: using the box")
                                                  : QStringLiteral("back on the home server"));
    registry.invalidate(homeProvider);
    // Title pages are built on the catalog, so they fetch again with it.
    registry.invalidate(catalogProvider);
    registry.invalidate(tripsProvider);
    auto channel = registry.read(liveChannelProvider);
    // Stopped even when nobody is signed in, so no connection to the former side remains; it
    // starts again only with a token.
    channel->stop();
    if (registry.read(authProvider).token)
        channel->start();
}

// What startTravel leaves running: the route listener and the download
// chooser, which goes with it.
struct TravelWiring
{
    reg::Subscription route;
    AliveToken life;
    std::weak_ptr<HttpDownloadEngine> engine;
    // The engine may outlive the wiring, so the chooser is taken out of it here. The weak pointer
    // keeps the wiring from prolonging the engine's life.
    ~TravelWiring()
    {
        life.kill();
        if (auto e = engine.lock())
            e->clientForJob = {};
    }
};

} // namespace

std::shared_ptr<void> startTravel(reg::Registry& registry)
{
    registry.holder(boxLinkProvider).start();
    reg::Registry* r = &registry;
    auto wiring = std::make_shared<TravelWiring>();
    // With another kind of engine the cast gives null and no chooser is installed; the route is
    // still followed.
    if (auto engine =
            std::dynamic_pointer_cast<HttpDownloadEngine>(registry.read(engineProvider))) {
        wiring->engine = engine;
        engine->clientForJob = [r, alive = wiring->life.watch()](const DownloadJob& job) {
            return chooseDownloadClient(r, alive, job);
        };
    }
    // A new token on the same address is no move: only the address counts.
    auto sub = registry.listen(
        tripRouteProvider, [r](const std::optional<std::optional<TripRoute>>& before,
                               const std::optional<TripRoute>& after) {
            // The outer optional is empty when there is no earlier value, which counts as no
            // route. So a first value without a route does nothing, while going from box A to box
            // B is a move even though both are boxes.
            const std::optional<QString> was = before ? routeAddress(*before) : std::nullopt;
            const std::optional<QString> now = routeAddress(after);
            if (was == now)
                return;
            // A failed switch is logged and goes no further than this listener.
            try {
                routeMoved(*r, now.has_value());
            } catch (const std::exception& e) {
                appLog().warn(QStringLiteral("travel"), QStringLiteral("route switch failed"),
                              Json{{"error", std::string(e.what())}});
            }
        });
    wiring->route = std::move(sub);
    return wiring;
}

} // namespace ombla
