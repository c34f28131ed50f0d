#pragma once

#include "registry/registry.h"

namespace ombla {

// Stand-in until the server clock arrives; start-up already calls it in its place.
inline void startClockSync(reg::Registry&) {}

} // namespace ombla
