/*
 * Maintains one BoxLink value that says how to reach the current trip's box and with which token.
 * The periodic timer, new passes, a rejected token and a typed address all lead to the same probe:
 * it gathers candidate addresses, takes the first that answers, checks or renews the token, and
 * writes the outcome to the state and the store. The trip route at the end is derived from that
 * state, so it comes and goes with it. The probing coroutines can outlive the holder, so they hold
 * it through a QPointer and test it after a wait before touching it again.
 */
#include "travel/box_link.h"

#include "account/api_entries.h"
#include "api/api_exception.h"
#include "core/app_log.h"
#include "core/async.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"
#include "travel/box_address.h"
#include "travel/box_client.h"
#include "travel/server_discovery.h"
#include "travel/travel_store.h"

#include <qcoro/qcorosignal.h>

namespace ombla {

namespace {

const QString kLinkLog = QStringLiteral("travel");

QString pinOf(const std::optional<TripPassEntry>& pass)
{
    return pass ? pass->box.tlsSpki : QString();
}

// Two passes are the same pass when their whole JSON forms are, pass text
// included.
bool samePass(const std::optional<TripPassEntry>& a, const std::optional<TripPassEntry>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->toJson() == b->toJson();
}

// Keeps first-seen order, so the earliest source that names an address decides how soon it is
// tried.
void addOnce(QStringList& out, const QString& address)
{
    if (!address.isEmpty() && !out.contains(address))
        out.push_back(address);
}

// A travel box found by mDNS that may be this pass's: a box that names no
// id (or no number) is tried too.
bool isTripBox(const DiscoveredServer& s, qint64 boxId)
{
    if (s.txt.value(QStringLiteral("role")) != u"satellite")
        return false;
    // toLongLong leaves numeric false for a missing entry or for text that is no number. With
    // boxId 7, "7" and "abc" are both accepted and "8" is not.
    bool numeric = false;
    const qint64 box = s.txt.value(QStringLiteral("box")).toLongLong(&numeric);
    return !numeric || box == boxId;
}

// What the winning address said: the JSON of /api/server/info, with lan taken from the x-ombla-net
// response header.
struct InfoAnswer
{
    QString address;
    Json body;
    bool lan = false;
};

} // namespace

BoxLink BoxLink::copyWith(const Changes& c) const
{
    BoxLink next = *this;
    if (c.url)
        next.url = c.url;
    if (c.reachable)
        next.reachable = *c.reachable;
    if (c.lan)
        next.lan = *c.lan;
    if (c.token)
        next.token = c.token;
    if (c.tripState)
        next.tripState = c.tripState;
    if (c.preferHome)
        next.preferHome = *c.preferHome;
    if (c.error)
        next.error = c.error;
    // An empty optional in Changes means "keep", so a token can be unset only through this flag.
    // It is applied after the assignments above, which gives it the last word.
    if (c.clearToken)
        next.token.reset();
    if (c.clearError)
        next.error.reset();
    return next;
}

// Starts from what the store remembers. Neither url nor reachable is restored, so usable() stays
// false until a probe has succeeded, even with a stored token.
BoxLink BoxLinkController::build(reg::Ref& ref)
{
    // The timer's callback holds a bare this, so it must not fire once the provider has been
    // disposed.
    ref.onDispose([this]() { m_timer.cancel(); });
    const auto store = ref.read(travelStoreProvider);
    BoxLink link;
    link.pass = _pickPass(store->passes());
    if (link.pass)
        link.token = store->tokenFor(link.pass->box.id);
    link.preferHome = store->preferHome();
    return link;
}

// Leaves out passes that are expired, done or without a key to pin, then prefers one whose trip is
// away. Passes A (not away), B (away) and C (away) are reordered to B, C, A, and B is chosen.
std::optional<TripPassEntry> BoxLinkController::_pickPass(const std::vector<TripPassEntry>& passes)
{
    std::vector<TripPassEntry> kept;
    for (const TripPassEntry& p : passes) {
        if (!p.expired() && p.state != models::TripState::done && !p.box.tlsSpki.isEmpty())
            kept.push_back(p);
    }
    // The stable form keeps the given order within both groups, so among equals the earlier pass
    // wins and the choice does not flip between calls.
    std::stable_partition(kept.begin(), kept.end(), [](const TripPassEntry& p) {
        return p.state == models::TripState::away;
    });
    if (kept.empty())
        return std::nullopt;
    return kept.front();
}

void BoxLinkController::start()
{
    m_timer = Timer::periodic(kEveryMs, [this]() { startProbe(); });
    // The first probe is started here and not left to the timer's first tick.
    startProbe();
}

void BoxLinkController::startProbe()
{
    if (m_probing)
        return;
    // Set before _run is called, because a QCoro task runs at once up to its first wait; a call
    // arriving during that wait finds the flag and returns.
    m_probing = true;
    detach(_run(QPointer<BoxLinkController>(this)), kLinkLog);
}

// Static, with a guarded pointer, since the holder may be destroyed while the probe waits. In that
// case there is no flag to reset and nobody to signal.
QCoro::Task<void> BoxLinkController::_run(QPointer<BoxLinkController> self)
{
    // Nothing may escape from here: a throw that skipped the reset below would leave m_probing set
    // and block later probes.
    try {
        auto probing = self->_probe();
        co_await std::move(probing);
    } catch (...) {
        appLog().debug(kLinkLog, QStringLiteral("box probe failed"));
    }
    if (!self)
        co_return;
    // Cleared before the signal, so that whoever it wakes can start another probe straight away.
    self->m_probing = false;
    emit self->probeEnded();
}

QCoro::Task<void> BoxLinkController::probe()
{
    QPointer<BoxLinkController> self(this);
    // Armed before the probe starts: one that ends at once still wakes us.
    auto ended = qCoro(this, &BoxLinkController::probeEnded);
    startProbe();
    // Without a pass the probe finishes inside startProbe, its signal already sent. Waiting here
    // would then have nothing to wait for.
    if (!self || !self->m_probing)
        co_return;
    co_await std::move(ended);
}

// The pin is read from state().pass at the time of the call. The token is optional because the
// sign-in, which obtains one, has none to send.
std::shared_ptr<http::HttpClient> BoxLinkController::_client(const QString& address,
                                                             std::optional<QString> token) const
{
    const DeviceInfo device = ref().read(deviceInfoProvider);
    BoxClientOptions o;
    o.pin = pinOf(state().pass);
    o.connectTimeoutMs = kProbeConnectMs;
    o.headers.push_back({"x-ombla-app", appHeaderFor(device).toUtf8()});
    if (token)
        o.headers.push_back({"authorization", "Bearer " + token->toUtf8()});
    return boxClient(address, std::move(o));
}

// Lists addresses in the order they will be tried: the last one that answered, those stored for
// this box, those named in the pass, then what discovery finds. The list is handed over only once
// discovery has ended.
QCoro::Task<QStringList> BoxLinkController::_candidates(TripPassEntry pass)
{
    QStringList out;
    if (state().url)
        addOnce(out, *state().url);
    const auto store = ref().read(travelStoreProvider);
    for (const QString& a : store->addrsFor(pass.box.id))
        addOnce(out, a);
    for (const QString& a : pass.box.addrs)
        addOnce(out, a);
    const auto discovery = ref().read(serverDiscoveryProvider);
    QList<DiscoveredServer> found;
    try {
        auto finding = discovery->find(kDiscoveryMs);
        found = co_await std::move(finding);
    } catch (...) {
        // Discovery is a bonus; the known addresses stand without it.
    }
    // From here on only locals and the pass, taken by value, are used, because the holder may have
    // gone during the wait.
    for (const DiscoveredServer& s : found) {
        if (isTripBox(s, pass.box.id))
            addOnce(out, s.url);
    }
    co_return out;
}

QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>>
BoxLinkController::_signInWithPass(QString address, TripPassEntry pass)
{
    const DeviceInfo device = ref().read(deviceInfoProvider);
    const QString ownUid = ref().read(prefsProvider).deviceUid;
    Json body = Json::object();
    body["pass"] = json::str(pass.pass);
    // The uid the pass carries comes first; this device's own is used only when the pass has none.
    body["device"] = Json{{"device_uid", json::str(pass.deviceUid().value_or(ownUid))},
                          {"name", json::str(device.name)},
                          {"platform", json::str(device.platform)},
                          {"os_version", json::str(device.osVersion)},
                          {"app_version", json::str(device.appVersion)}};
    auto client = _client(address, std::nullopt);
    try {
        auto sending =
            client->send(http::Request::withJson("POST", QStringLiteral("/api/auth/pass"), body));
        const http::Response answer = co_await std::move(sending);
        std::optional<QString> token;
        // An answer without a string token yields neither token nor error, and the link then ends
        // up without both.
        if (answer.data.is_object()) {
            const auto it = answer.data.find("token");
            if (it != answer.data.end() && it->is_string())
                token = json::qstr(it->get<std::string>());
        }
        appLog().info(kLinkLog, QStringLiteral("signed in to the box with a trip pass"));
        co_return std::pair(token, std::optional<QString>());
    } catch (...) {
        const ApiException e = ApiException::from(std::current_exception());
        appLog().warn(kLinkLog, QStringLiteral("trip pass refused"),
                      Json{{"code", json::str(e.code())}});
        // The failure is returned and not thrown, so _probe can still record the address that
        // answered along with the reason the sign-in failed.
        co_return std::pair(std::optional<QString>(), std::optional<QString>(e.message()));
    }
}

// Static and free of state, so it needs no holder while it waits. It sends no token, and a status
// other than 200 counts the same as a failed connection.
QCoro::Task<bool> BoxLinkController::_healthy(QString address, QString pin)
{
    BoxClientOptions o;
    o.pin = pin;
    o.connectTimeoutMs = kProbeConnectMs;
    auto client = boxClient(address, std::move(o));
    try {
        http::Request r = http::Request::get(QStringLiteral("/api/health"));
        r.acceptAnyStatus = true;
        auto sending = client->send(std::move(r));
        co_return (co_await std::move(sending)).status == 200;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> BoxLinkController::_probe()
{
    QPointer<BoxLinkController> self(this);
    const std::optional<TripPassEntry> pass = state().pass;
    if (!pass)
        co_return;
    auto listing = _candidates(*pass);
    const QStringList candidates = co_await std::move(listing);
    if (!self || !self->mounted())
        co_return;

    std::optional<InfoAnswer> winner;
    // One address at a time, in candidate order, and the first 200 ends the search. An address
    // that does not answer therefore delays those behind it, which is why _client sets a short
    // connect timeout.
    for (const QString& candidate : candidates) {
        auto client = self->_client(candidate, self->state().token);
        try {
            auto sending = client->send(http::Request::get(QStringLiteral("/api/server/info")));
            const http::Response answer = co_await std::move(sending);
            if (answer.status == 200) {
                winner = InfoAnswer{candidate, answer.data, answer.header("x-ombla-net") == "lan"};
                break;
            }
        } catch (...) {
            // This address lost; the next one may answer.
        }
        if (!self || !self->mounted())
            co_return;
    }
    // The break above skips the loop's own check, so it is repeated here. The pass is compared
    // too, before a miss is counted, so that silence from an old box does not count against a new
    // one.
    if (!self || !self->mounted() || !samePass(self->state().pass, pass))
        co_return;

    if (!winner) {
        // Misses 1 and 2 leave the link reachable and the third turns it off; further ones find it
        // already off and set no state. The url and token stay, so the old address is still tried
        // first.
        if (++self->m_misses >= kMissesToLose && self->state().reachable)
            self->setState(self->state().copyWith({.reachable = false}));
        co_return;
    }
    self->m_misses = 0;
    const auto store = self->ref().read(travelStoreProvider);
    store->addAddr(pass->box.id, winner->address);

    BoxLink::Changes found{
        .url = winner->address, .reachable = true, .lan = winner->lan, .clearError = true};
    // An answer without a trip object leaves the trip state as it was.
    if (winner->body.is_object()) {
        const auto trip = winner->body.find("trip");
        if (trip != winner->body.end() && trip->is_object())
            found.tripState = models::parseTripState(json::member(*trip, "state"));
    }

    std::optional<QString> token = self->state().token;
    std::optional<QString> error;
    if (token) {
        auto client = self->_client(winner->address, token);
        try {
            http::Request me = http::Request::get(QStringLiteral("/api/auth/me"));
            // Lets the 401 come back as a status to compare, where an exception would end in the
            // catch below and keep the token.
            me.acceptAnyStatus = true;
            auto sending = client->send(std::move(me));
            if ((co_await std::move(sending)).status == 401)
                token.reset();
        } catch (...) {
            // Only a 401 says the token is gone; a box that is slow to
            // answer keeps it.
        }
        if (!self || !self->mounted())
            co_return;
    }
    // Reached with no token from the start or with one the box has just refused, so a refused
    // token is replaced within the same probe.
    if (!token) {
        auto signingIn = self->_signInWithPass(winner->address, *pass);
        std::tie(token, error) = co_await std::move(signingIn);
        if (!self || !self->mounted())
            co_return;
    }
    // The pass may have changed while the probe waited; then this probe's
    // findings belong to another pass and are dropped.
    if (!samePass(self->state().pass, pass))
        co_return;
    // Built on the state as it is now, not as it was when the probe began, so a preferHome changed
    // during the waits survives.
    BoxLink next = self->state().copyWith(found);
    // Assigned directly, because copyWith would take an empty token as "keep" and leave a refused
    // one in place.
    next.token = token;
    next.error = token ? std::nullopt : error;
    self->setState(std::move(next));
    store->setToken(pass->box.id, token);
}

// Stores each pass that has a pass text, even those _pickPass turns down, and replaces the link
// only when the chosen pass differs.
void BoxLinkController::updatePasses(std::vector<Json> passes)
{
    std::vector<TripPassEntry> kept;
    for (const Json& j : passes) {
        TripPassEntry p = TripPassEntry::fromJson(j);
        if (!p.pass.isEmpty())
            kept.push_back(std::move(p));
    }
    const auto store = ref().read(travelStoreProvider);
    store->setPasses(kept);
    const std::optional<TripPassEntry> chosen = _pickPass(kept);
    if (samePass(chosen, state().pass))
        return;
    // The address, reachability and trip state belong to the old pass, so the link starts over;
    // only the user's preference is carried across.
    BoxLink fresh;
    fresh.pass = chosen;
    fresh.token = chosen ? store->tokenFor(chosen->box.id) : std::nullopt;
    fresh.preferHome = state().preferHome;
    m_misses = 0;
    setState(std::move(fresh));
    startProbe();
}

void BoxLinkController::onRejected()
{
    // Several requests may be refused at about the same time; the first clears the token and later
    // ones stop here while it is gone.
    if (!state().token)
        return;
    setState(state().copyWith({.clearToken = true}));
    startProbe();
}

QCoro::Task<std::optional<QString>> BoxLinkController::addAddress(QString text)
{
    QPointer<BoxLinkController> self(this);
    const QString address = normalizeBoxAddress(text);
    const std::optional<TripPassEntry> pass = state().pass;
    if (!pass)
        co_return QStringLiteral("You aren't on a trip with a box yet.");
    if (address.isEmpty())
        co_return QStringLiteral("That address doesn't look right.");
    // Checked before anything is stored, so an address that does not answer under the pass's pin
    // never enters the list.
    auto checking = _healthy(address, pass->box.tlsSpki);
    const bool healthy = co_await std::move(checking);
    if (!healthy) {
        co_return QStringLiteral("Couldn't reach %1 there, or it isn't the trip's box.")
            .arg(pass->box.name);
    }
    if (!self || !self->mounted())
        co_return std::nullopt;
    self->ref().read(travelStoreProvider)->addAddr(pass->box.id, address);
    auto probing = self->probe();
    co_await std::move(probing);
    // Success means the address passed the health check and was stored. How the probe ended does
    // not change the answer.
    co_return std::nullopt;
}

// The store keeps the choice for the next build; the state change makes the route follow it now.
void BoxLinkController::setPreferHome(bool preferHome)
{
    ref().read(travelStoreProvider)->setPreferHome(preferHome);
    setState(state().copyWith({.preferHome = preferHome}));
}

std::shared_ptr<http::HttpClient> BoxLinkController::boxApi() const
{
    const BoxLink& link = state();
    // usable() guarantees that both token and url are set, which the dereferences below rely on.
    if (!link.usable())
        return nullptr;
    BoxClientOptions o;
    o.pin = pinOf(link.pass);
    o.headers.push_back({"authorization", "Bearer " + link.token->toUtf8()});
    return boxClient(*link.url, std::move(o));
}

std::optional<TripRoute> buildTripRoute(reg::Ref& ref)
{
    // Watched and not just read, so the route is built again when the link changes. onTrip()
    // includes usable(), so url and token are set below.
    const BoxLink link = ref.watch(boxLinkProvider);
    if (!link.onTrip())
        return std::nullopt;
    return TripRoute{*link.url, *link.token, pinOf(link.pass)};
}

std::vector<reg::Override> travelRouteOverrides()
{
    return {
        reg::overrideWith(tripRouteProvider,
                          std::function<std::optional<TripRoute>(reg::Ref&)>(buildTripRoute)),
        reg::overrideWith(tripRouteRejectedProvider,
                          std::function<std::function<void()>(reg::Ref&)>([](reg::Ref& ref) {
                              // The handler is called after this function has returned, so it
                              // captures the registry and not the ref, and looks up the holder at
                              // each call. The registry must outlive the handler.
                              reg::Registry* registry = &ref.registry();
                              return std::function<void()>(
                                  [registry]() { registry->holder(boxLinkProvider).onRejected(); });
                          })),
    };
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<BoxLinkController> boxLinkProvider("boxLinkProvider");

} // namespace ombla

#include "moc_box_link.cpp"
