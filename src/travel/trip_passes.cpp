/*
 * Routes heartbeat passes by the trip route, checked once when the beat is prepared and again when
 * its answer is handed over.
 */
#include "travel/trip_passes.h"

#include "api/connection_policy.h"
#include "travel/box_link.h"

namespace ombla {

void takeTripPasses(reg::Registry& registry, std::vector<Json> passes)
{
    try {
        if (registry.read(onTripProvider))
            return;
        registry.holder(boxLinkProvider).updatePasses(std::move(passes));
    } catch (...) {
        // Nothing here may stop a heartbeat.
    }
}

std::function<void(std::vector<Json>)> tripPassTaker(reg::Registry& registry)
{
    // If the route cannot be read, the beat counts as going to a box and its passes are dropped.
    bool toBox = true;
    try {
        toBox = registry.read(onTripProvider);
    } catch (...) {
    }
    if (toBox)
        return [](std::vector<Json>) {};
    // The returned function holds a bare pointer, so the registry must outlive it.
    reg::Registry* r = &registry;
    return [r](std::vector<Json> passes) { takeTripPasses(*r, std::move(passes)); };
}

} // namespace ombla
