#pragma once

#include "registry/registry.h"

namespace ombla {

// Stand-in until TV mode arrives; start-up already calls it in its place.
inline void startTvMode(reg::Registry&) {}

} // namespace ombla
