#pragma once

#include "registry/registry.h"

namespace ombla {

// Stand-in until the time-zone sync arrives; start-up already calls it in its place.
inline void startTimezoneSync(reg::Registry&) {}

} // namespace ombla
