#pragma once

#include "core/json.h"
#include "registry/registry.h"

#include <vector>

namespace ombla {

// The trip passes the home server handed over last, waiting for the
// travel-box link to sign in to a box with them.
class TripPassInbox : public reg::StateHolder<std::vector<Json>>
{
public:
    std::vector<Json> build(reg::Ref&) override { return {}; }
    void set(std::vector<Json> passes) { setState(std::move(passes)); }
};
inline const reg::StateProvider<TripPassInbox> tripPassInboxProvider("tripPassInboxProvider");

// Hands the trip passes of a heartbeat answer to the travel-box link,
// unless the app talks to a travel box right now (the answer then came
// from the box, not the home server). Never fails.
void takeTripPasses(reg::Registry& registry, std::vector<Json> passes);

} // namespace ombla
