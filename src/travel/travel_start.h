#pragma once

#include "registry/registry.h"

namespace ombla {

// Stand-in until travel routing arrives; start-up already calls it in its place.
inline void startTravel(reg::Registry&) {}

} // namespace ombla
