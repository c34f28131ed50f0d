#pragma once

#include "registry/registry.h"

namespace ombla {

// Builds the session, vote and request controllers so they listen to the
// live channel from the start: an invitation that arrives while the app is
// in the background then gives its notification.
void startTogether(reg::Registry& registry);

} // namespace ombla
