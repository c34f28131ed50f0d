#pragma once

#include "registry/registry.h"
#include "updates/updater_state.h"

namespace ombla {

// After the first frame: the launch record, then the update schedule.
inline void startUpdater(reg::Registry& registry)
{
    registry.holder(updaterProvider).start();
}

} // namespace ombla
