#pragma once

#include "registry/registry.h"

namespace ombla {

// Stand-in until the offline library arrives; start-up already calls it in its place.
inline void startOfflineLibrary(reg::Registry&) {}

} // namespace ombla
