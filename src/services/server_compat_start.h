#pragma once

#include "registry/registry.h"

namespace ombla {

// Stand-in until the compatibility watch arrives; start-up already calls it in its place.
inline void startCompat(reg::Registry&) {}

} // namespace ombla
