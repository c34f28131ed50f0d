#pragma once

#include "core/json.h"
#include "registry/registry.h"

#include <functional>
#include <vector>

namespace ombla {

// Hands the trip passes of a heartbeat answer to the travel-box link,
// unless the app talks to a travel box right now. Never fails.
void takeTripPasses(reg::Registry& registry, std::vector<Json> passes);

// What takes the passes of a heartbeat about to be sent: takeTripPasses
// when the beat goes to the home server, nothing when it goes to a box (its
// answer carries no passes of the home server's, even if the route has
// ended by the time it comes).
std::function<void(std::vector<Json>)> tripPassTaker(reg::Registry& registry);

} // namespace ombla
