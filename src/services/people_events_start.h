#pragma once

#include "registry/registry.h"

namespace ombla {

// Stand-in until people events arrives; start-up already calls it in its place.
inline void startPeopleEvents(reg::Registry&) {}

} // namespace ombla
