#pragma once

#include "nav/router.h"
#include "registry/registry.h"

namespace ombla {

// What the redirect needs, read from the registry at the moment it runs.
RedirectInputs redirectInputs(reg::Registry& registry);

// The TV rules for a matched location, over the app's own state.
std::optional<QString> tvRedirect(reg::Registry& registry, const QString& location);

// The app's one router, built on first read and kept for the life of the
// registry. It reads what the redirect needs only when it runs, and
// listens to the sign-in flag and TV mode to run it again, so it is never
// rebuilt.
extern const reg::ValueProvider<Router*> routerProvider;

} // namespace ombla
