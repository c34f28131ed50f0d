#pragma once

#include "api/connection_policy.h"
#include "api/http_client.h"
#include "api/models/trip_models.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "travel/trip_pass_entry.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// What the app knows of the current trip's travel box.
struct BoxLink
{
    std::optional<TripPassEntry> pass;
    // The address that answered the last successful probe.
    std::optional<QString> url;
    // Answered, and has not missed three probes in a row since.
    bool reachable = false;
    // The last answer said the device is on the box's own network.
    bool lan = false;
    std::optional<QString> token;
    std::optional<models::TripState> tripState;
    // "Use home instead".
    bool preferHome = false;
    // Why the last sign-in with the pass failed.
    std::optional<QString> error;

    bool usable() const { return reachable && token && url; }
    bool onTrip() const { return usable() && tripState == models::TripState::away && !preferHome; }

    // Fields given replace, absent ones stay; the pass always stays. The
    // clear flags win over a given token or error.
    struct Changes
    {
        std::optional<QString> url;
        std::optional<bool> reachable;
        std::optional<bool> lan;
        std::optional<QString> token;
        std::optional<models::TripState> tripState;
        std::optional<bool> preferHome;
        std::optional<QString> error;
        bool clearToken = false;
        bool clearError = false;
    };
    BoxLink copyWith(const Changes& c) const;

    bool operator==(const BoxLink&) const = default;
};

// Keeps the link up to date: probes the box's addresses every 20 s, signs
// in with the trip pass when it has no valid token, takes new passes from
// the home server's heartbeat answers. At most one probe runs at a time;
// everything else joins it.
class BoxLinkController : public reg::StateHolder<BoxLink>
{
    Q_OBJECT
public:
    static constexpr qint64 kEveryMs = 20'000;
    static constexpr qint64 kProbeConnectMs = 1'500;
    static constexpr qint64 kDiscoveryMs = 1'500;
    static constexpr int kMissesToLose = 3;

    BoxLink build(reg::Ref& ref) override;

    void start();
    // Runs one probe, or joins the one under way. Never fails.
    QCoro::Task<void> probe();
    void updatePasses(std::vector<Json> passes);
    // The box answered a routed request with 401: the token goes (and with
    // it the route), and a probe signs in again.
    void onRejected();
    // None when the address was taken, else the sentence to show.
    QCoro::Task<std::optional<QString>> addAddress(QString text);
    void setPreferHome(bool preferHome);
    // A client of the box with its token; none while the link is not usable.
    std::shared_ptr<http::HttpClient> boxApi() const;

    static std::optional<TripPassEntry> _pickPass(const std::vector<TripPassEntry>& passes);
    QCoro::Task<QStringList> _candidates(TripPassEntry pass);
    // (token, error): a token when the box gave one, an error sentence when
    // the sign-in failed.
    QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>>
    _signInWithPass(QString address, TripPassEntry pass);
    static QCoro::Task<bool> _healthy(QString address, QString pin);
    std::shared_ptr<http::HttpClient> _client(const QString& address,
                                              std::optional<QString> token) const;

signals:
    void probeEnded();

private:
    QCoro::Task<void> _probe();
    static QCoro::Task<void> _run(QPointer<BoxLinkController> self);
    void startProbe();

    Timer m_timer;
    int m_misses = 0;
    bool m_probing = false;
};

extern const reg::StateProvider<BoxLinkController> boxLinkProvider;

// The route while the link is on the trip: what tripRouteProvider yields
// once the app installs travelRouteOverrides.
std::optional<TripRoute> buildTripRoute(reg::Ref& ref);

// The trip route and its 401 handler, supplied to the entries the API
// client reads (api/ knows nothing of the box link). Start-up installs
// them; tests that route through the link do too.
std::vector<reg::Override> travelRouteOverrides();

} // namespace ombla
