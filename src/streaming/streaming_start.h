#pragma once

#include "registry/registry.h"

namespace ombla {

// Stand-in until streaming arrives; start-up already calls it in its place.
inline void startStreaming(reg::Registry&) {}

} // namespace ombla
