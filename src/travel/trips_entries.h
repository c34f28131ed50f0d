#pragma once

#include "api/http_client.h"
#include "api/models/trip_models.h"
#include "core/broadcast.h"
#include "registry/registry.h"
#include "services/live_channel.h"
#include "services/server_caps.h"
#include "travel/trips_api.h"

#include <QList>

#include <memory>

namespace ombla {

// A client aimed at the home server whatever the trip route says: trips
// are planned, changed and finished at home. Plain TLS validation, no
// request log, no app-too-old check; a 401 signs the user out, queued.
std::shared_ptr<http::HttpClient> buildHomeClient(reg::Ref& ref);
extern const reg::ValueProvider<std::shared_ptr<http::HttpClient>> homeClientProvider;

extern const reg::ValueProvider<std::shared_ptr<TripsApi>> tripsApiProvider;

// A counter the trip entries watch: the views bump it after a change they
// made, and every "trip" event of the live channel bumps it too.
class TripsVersion : public reg::StateHolder<qint64>
{
public:
    qint64 build(reg::Ref& ref) override;
    void bump() { setState(state() + 1); }

private:
    Broadcast<LiveEvent>::Subscription m_events;
};
extern const reg::StateProvider<TripsVersion> tripsVersionProvider;

// The server offers trips at all; without it no trip request is made.
extern const reg::ValueProvider<bool> tripsAvailableProvider;

// The signed-in user's trips; an empty list without asking when the server
// has no trips.
QCoro::Task<QList<models::Trip>> loadTrips(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::Trip>> tripsProvider;

QCoro::Task<models::Trip> loadTrip(reg::Ref ref, qint64 tripId);
extern const reg::AsyncFamily<models::Trip, qint64> tripProvider;

// The trips of the last list that loaded that the user accepted and that
// are not over, in list order; empty before any list loaded.
QList<models::Trip> buildOpenTrips(reg::Ref& ref);
extern const reg::ValueProvider<QList<models::Trip>> openTripsProvider;

QCoro::Task<models::TripSuggestions> loadTripSuggestions(reg::Ref ref, qint64 tripId);
extern const reg::AsyncFamily<models::TripSuggestions, qint64> tripSuggestionsProvider;

QCoro::Task<QList<models::PairedBox>> loadAdminBoxes(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::PairedBox>> adminBoxesProvider;

} // namespace ombla
