#pragma once

#include "registry/registry.h"
#include "services/timezone_sync.h"

namespace ombla {

// Starts the time-zone sync (from the first-frame start list).
inline void startTimezoneSync(reg::Registry& registry)
{
    registry.read(timezoneSyncProvider)->start();
}

} // namespace ombla
