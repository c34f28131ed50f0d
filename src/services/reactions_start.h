#pragma once

#include "registry/registry.h"

namespace ombla {

// Stand-in until the reactions service arrives; start-up already calls it in its place.
inline void startReactionsService(reg::Registry&) {}

} // namespace ombla
