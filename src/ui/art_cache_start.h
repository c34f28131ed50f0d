#pragma once

#include "registry/registry.h"

namespace ombla {

// Stand-in until the artwork disk cache arrives; start-up already calls it in its place.
// Creates the process-wide artwork cache on the app's client and folder.
inline void createArtCache(reg::Registry&) {}

} // namespace ombla
