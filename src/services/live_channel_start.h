#pragma once

#include "registry/registry.h"

namespace ombla {

// Stand-in until the live channel arrives; start-up already calls it in its place.
inline void startLiveChannel(reg::Registry&) {}

} // namespace ombla
