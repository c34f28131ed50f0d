/*
 * Builds the one HTTP client and the API on top of it, and connects them to the registry. The
 * client holds functions instead of values: before a request they look up the address and token,
 * taking the trip route's when there is one and the home server's otherwise. Refused tokens and
 * "app too old" answers come back through two hooks, which pass them to the travel-box link, the
 * sign-in or the compatibility entry. These functions share one Wiring, whose alive flag goes
 * false when the client's entry is disposed; from then on they do nothing or give empty answers.
 */
#include "account/api_entries.h"

#include "account/auth_controller.h"
#include "account/server_compat.h"
#include "api/api_log_interceptor.h"
#include "api/connection_policy.h"
#include "api/server_client.h"
#include "core/app_log.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"

namespace ombla {

namespace {

// What the client's functions reach the registry through. The client may
// outlive the registry by a request in flight, so it is cut off when the
// entry is disposed.
struct Wiring
{
    // Not owned, and used just while alive is true.
    reg::Registry* registry = nullptr;
    bool alive = true;

    // Gives nothing when the entry is disposed, when no trip is on and when the lookup throws.
    // Callers that then fall back to the home server must test alive again, as the empty answer
    // does not tell these cases apart.
    std::optional<TripRoute> route() const
    {
        if (!alive)
            return std::nullopt;
        try {
            return registry->read(tripRouteProvider);
        } catch (...) {
            return std::nullopt;
        }
    }
};

QString baseUrl(const std::shared_ptr<Wiring>& w)
{
    if (auto r = w->route())
        return r->baseUrl;
    if (!w->alive)
        return {};
    return w->registry->read(prefsProvider).serverUrl;
}

// While a route exists its token is the answer and the home bearer is not consulted, so the home
// token does not go to the box.
std::optional<QString> token(const std::shared_ptr<Wiring>& w)
{
    if (auto r = w->route())
        return r->token;
    if (!w->alive)
        return std::nullopt;
    return w->registry->holder(authProvider).bearer();
}

void unauthorized(const std::shared_ptr<Wiring>& w)
{
    if (!w->alive)
        return;
    if (w->route()) {
        // The travel-box link forgets its token and signs in to the box
        // again; the home sign-in stays.
        appLog().info(QStringLiteral("api"), QStringLiteral("travel box refused its token"));
        // The entry may hold no function, hence the test before the call.
        if (auto rejected = w->registry->read(tripRouteRejectedProvider))
            rejected();
        return;
    }
    w->registry->holder(authProvider).onUnauthorized();
}

// The body may be missing; the log then has no min_app, and the compatibility entry is still told.
void appTooOld(const std::shared_ptr<Wiring>& w, const std::optional<Json>& body)
{
    if (!w->alive)
        return;
    Json fields = Json::object();
    if (body)
        fields["min_app"] = json::member(*body, "min_app");
    appLog().warn(QStringLiteral("api"), QStringLiteral("server wants a newer app"),
                  std::move(fields));
    w->registry->holder(compatProvider).appTooOld(body);
}

} // namespace

QString userAgentFor(const DeviceInfo& info)
{
    return QStringLiteral("Ombla/%1 (%2)").arg(info.appVersion, info.platform);
}

QString appHeaderFor(const DeviceInfo& info)
{
    return QStringLiteral("%1; %2").arg(info.appVersion, info.platform);
}

std::shared_ptr<http::HttpClient> buildHttpClient(reg::Ref& ref)
{
    const DeviceInfo info = ref.read(deviceInfoProvider);
    // Captured by value in the functions below, so it lives as long as the last of them, even past
    // the registry.
    auto wiring = std::make_shared<Wiring>();
    wiring->registry = &ref.registry();
    ref.onDispose([wiring]() { wiring->alive = false; });

    ServerClientHooks hooks;
    // createServerClient queues both hooks after the request's processing.
    hooks.onUnauthorized = [wiring]() { unauthorized(wiring); };
    hooks.onAppTooOld = [wiring](std::optional<Json> body) { appTooOld(wiring, body); };
    auto client = createServerClient(
        appHeaderFor(info), [wiring]() { return baseUrl(wiring); },
        [wiring]() { return token(wiring); }, userAgentFor(info), std::move(hooks));
    // Asked afresh at each use, so the hook, key rule, gate and interceptor below follow the start
    // or end of a trip without a new client.
    auto routePin = [wiring]() -> std::optional<RoutePin> {
        if (auto r = wiring->route())
            return RoutePin{r->keyPin, r->baseUrl};
        return std::nullopt;
    };
    client->setReplyHook(tripAwareAdapter(routePin));
    client->setDirectKeyRule(tripAwareKeyRule(routePin));
    client->setUrlGate(tripAwareGate(routePin));
    client->addInterceptor(routeChangeReset(client, routePin));
    client->addInterceptor(std::make_shared<ApiLogInterceptor>());
    return client;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<http::HttpClient>> httpClientProvider("httpClientProvider",
                                                                               buildHttpClient);

const reg::ValueProvider<std::shared_ptr<OmblaApi>>
    apiProvider("apiProvider", [](reg::Ref& ref) -> std::shared_ptr<OmblaApi> {
        return std::make_shared<HttpOmblaApi>(ref.watch(httpClientProvider));
    });

} // namespace ombla
