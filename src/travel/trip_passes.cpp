#include "travel/trip_passes.h"

#include "api/connection_policy.h"

namespace ombla {

void takeTripPasses(reg::Registry& registry, std::vector<Json> passes)
{
    try {
        if (registry.read(tripRouteProvider))
            return;
        auto& inbox = registry.holder(tripPassInboxProvider);
        if (inbox.state() != passes)
            inbox.set(std::move(passes));
    } catch (...) {
        // Nothing here may stop a heartbeat.
    }
}

} // namespace ombla
