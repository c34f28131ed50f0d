#pragma once

#include "registry/registry.h"
#include "services/together/reactions_service.h"

namespace ombla {

// After the first frame: the reaction outbox follows the sign-in and sends
// what an earlier run left.
inline void startReactionsService(reg::Registry& registry)
{
    registry.read(reactionsServiceProvider)->start();
}

} // namespace ombla
