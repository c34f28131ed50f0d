/*
 * Creates the registry's Router and ties it to the app's state. The router calls back into
 * redirectInputs on each resolve, so redirects see the values of that moment and not of its
 * creation. Changes of sign-in or TV mode then make it resolve its top page again.
 */
#include "nav/router_provider.h"

#include "account/auth_controller.h"
#include "growth/growth_state.h"
#include "tv/profiles.h"
#include "tv/tv_mode.h"

namespace ombla {

RedirectInputs redirectInputs(reg::Registry& registry)
{
    RedirectInputs in;
    const AuthState auth = registry.read(authProvider);
    in.signedIn = auth.signedIn();
    in.busy = auth.busy;
    in.tvActive = registry.read(tvModeProvider).active;
    in.couchProfiles = !registry.read(profilesProvider).profiles.isEmpty();
    in.welcomeFrom = registry.read(growthProvider).welcomeFrom.has_value();
    return in;
}

std::optional<QString> tvRedirect(reg::Registry& registry, const QString& location)
{
    return tvRedirect(location, redirectInputs(registry));
}

const reg::ValueProvider<Router*> routerProvider("routerProvider", [](reg::Ref& ref) -> Router* {
    reg::Registry* registry = &ref.registry();
    auto* router = new Router([registry]() { return redirectInputs(*registry); });
    // The registry entry owns the router through this raw pointer.
    ref.onDispose([router]() { delete router; });
    // Signing in or out runs the redirect again where the user is.
    ref.listen(authProvider,
               [router](const std::optional<AuthState>& previous, const AuthState& next) {
                   // A change in busy alone leaves signedIn equal and stops here; a first notice
                   // without a previous value goes on.
                   if (previous && previous->signedIn() == next.signedIn())
                       return;
                   router->refresh();
               });
    ref.listen(tvModeProvider,
               [router](const std::optional<TvModeState>& previous, const TvModeState& next) {
                   if (previous && previous->active == next.active)
                       return;
                   router->refresh();
                   // Switching the mode also drops the whole stack for that mode's start page.
                   router->go(next.active ? QStringLiteral("/tv") : QStringLiteral("/"));
               });
    return router;
});

} // namespace ombla
