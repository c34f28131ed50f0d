#pragma once

#include "registry/registry.h"
#include "services/requests_service.h"

namespace ombla {

// Starts following the user's media requests (from the first-frame start list).
inline void startRequestsService(reg::Registry& registry)
{
    registry.read(requestsServiceProvider)->start();
}

} // namespace ombla
