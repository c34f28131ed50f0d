#pragma once

#include "registry/registry.h"

namespace ombla {

// Stand-in until the app updater arrives; start-up already calls it in its place.
inline void startUpdater(reg::Registry&) {}

} // namespace ombla
