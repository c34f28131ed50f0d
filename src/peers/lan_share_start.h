#pragma once

#include "registry/registry.h"

namespace ombla {

// Stand-in until LAN sharing arrives; start-up already calls it in its place.
inline void startLanShare(reg::Registry&) {}

} // namespace ombla
