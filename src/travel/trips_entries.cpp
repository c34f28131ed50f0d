/*
 * Wires the trip API into the registry: the home client feeds the API object, the loaders call it,
 * and the providers at the end publish the results. Refreshing runs through one counter,
 * `tripsVersionProvider`: the four loaders watch it, so a single bump makes their results stale
 * together. A new loader has to watch it as well, or it will miss changes. The open trips are
 * filtered from the loaded list and cost no request of their own.
 */
#include "travel/trips_entries.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/server_client.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"

namespace ombla {

namespace {

// The client may outlive the registry by a request in flight, so its
// functions are cut off when the entry is disposed.
struct HomeWiring
{
    // To be used only after checking `alive`; the pointer itself does not show whether the
    // registry still exists.
    reg::Registry* registry = nullptr;
    bool alive = true;
};

} // namespace

std::shared_ptr<http::HttpClient> buildHomeClient(reg::Ref& ref)
{
    const DeviceInfo info = ref.read(deviceInfoProvider);
    // Shared by the dispose handler and the client's three callbacks, so one write to `alive` cuts
    // them all off, and the last holder frees it.
    auto wiring = std::make_shared<HomeWiring>();
    wiring->registry = &ref.registry();
    ref.onDispose([wiring]() { wiring->alive = false; });

    ServerClientHooks hooks;
    hooks.onUnauthorized = [wiring]() {
        if (wiring->alive)
            wiring->registry->holder(authProvider).onUnauthorized();
    };
    // The server address is read at every request and never the trip
    // route's, so a changed server takes effect at once.
    return createServerClient(
        appHeaderFor(info),
        [wiring]() {
            // After disposal a late request sees an empty address and no bearer, and a late 401
            // signs nobody out.
            return wiring->alive ? wiring->registry->read(prefsProvider).serverUrl : QString();
        },
        [wiring]() -> std::optional<QString> {
            if (!wiring->alive)
                return std::nullopt;
            return wiring->registry->holder(authProvider).bearer();
        },
        userAgentFor(info), std::move(hooks));
}

qint64 TripsVersion::build(reg::Ref& ref)
{
    const LiveEvents events = ref.watch(liveEventsProvider);
    // A rebuild means a new channel: the old subscription goes first.
    m_events = {};
    // Events of other types leave the counter alone; a "trip" event at 4 makes it 5, and only the
    // change matters to those watching.
    m_events = events.listen([this](const LiveEvent& event) {
        if (event.type == u"trip")
            bump();
    });
    // The listener captures `this`, so the subscription has to end with the entry, or a later
    // event could call `bump` on a holder that is gone.
    ref.onDispose([this]() { m_events = {}; });
    return 0;
}

QCoro::Task<QList<models::Trip>> loadTrips(reg::Ref ref)
{
    // Watched for its effect alone: another token means another user's trips. Selecting the token
    // keeps other changes of the auth state from causing a request.
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    ref.watch(tripsVersionProvider);
    // All three watches stand before the early return, so a list left empty for lack of the
    // capability is loaded once the server reports it.
    const bool available = ref.watch(tripsAvailableProvider);
    if (!available)
        co_return QList<models::Trip>{};
    const auto api = ref.read(tripsApiProvider);
    auto calling = api->trips();
    co_return co_await std::move(calling);
}

QCoro::Task<models::Trip> loadTrip(reg::Ref ref, qint64 tripId)
{
    ref.watch(tripsVersionProvider);
    const auto api = ref.read(tripsApiProvider);
    auto calling = api->trip(tripId);
    co_return co_await std::move(calling);
}

QList<models::Trip> buildOpenTrips(reg::Ref& ref)
{
    const auto trips = ref.watch(tripsProvider);
    QList<models::Trip> out;
    // No value yet means no open trips, so a reader cannot tell "still loading" from "none" here
    // and has to ask `tripsProvider` for that.
    if (!trips.value)
        return out;
    for (const models::Trip& t : *trips.value)
        if (t.me.status == u"accepted" && t.state != models::TripState::done)
            out.append(t);
    return out;
}

QCoro::Task<models::TripSuggestions> loadTripSuggestions(reg::Ref ref, qint64 tripId)
{
    ref.watch(tripsVersionProvider);
    const auto api = ref.read(tripsApiProvider);
    auto calling = api->suggestions(tripId);
    co_return co_await std::move(calling);
}

QCoro::Task<QList<models::PairedBox>> loadAdminBoxes(reg::Ref ref)
{
    ref.watch(tripsVersionProvider);
    const auto api = ref.read(tripsApiProvider);
    auto calling = api->boxes();
    co_return co_await std::move(calling);
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<http::HttpClient>> homeClientProvider("homeClientProvider",
                                                                               buildHomeClient);

const reg::ValueProvider<std::shared_ptr<TripsApi>>
    tripsApiProvider("tripsApiProvider", [](reg::Ref& ref) -> std::shared_ptr<TripsApi> {
        // Watched, so a rebuilt home client also gives a new API object instead of leaving the old
        // client in use.
        return std::make_shared<HttpTripsApi>(ref.watch(homeClientProvider));
    });

const reg::StateProvider<TripsVersion> tripsVersionProvider("tripsVersionProvider");

const reg::ValueProvider<bool> tripsAvailableProvider("tripsAvailableProvider", [](reg::Ref& ref) {
    return ref.watch(serverCapsProvider).contains(QStringLiteral("satellite.v1"));
});

const reg::AsyncProvider<QList<models::Trip>> tripsProvider("tripsProvider", loadTrips);

const reg::AsyncFamily<models::Trip, qint64> tripProvider("tripProvider", loadTrip);

const reg::ValueProvider<QList<models::Trip>> openTripsProvider("openTripsProvider",
                                                                buildOpenTrips);

const reg::AsyncFamily<models::TripSuggestions, qint64>
    tripSuggestionsProvider("tripSuggestionsProvider", loadTripSuggestions,
                            reg::Lifetime::AutoDispose);

const reg::AsyncProvider<QList<models::PairedBox>>
    adminBoxesProvider("adminBoxesProvider", loadAdminBoxes, reg::Lifetime::AutoDispose);

} // namespace ombla
