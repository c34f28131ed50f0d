#pragma once

#include "registry/registry.h"

#include <memory>

namespace ombla {

// Starts streaming after the first frame: the running streams, the
// controller's status and background timers, and a status refresh whenever
// a user signs in or the server starts offering streaming. The returned
// handle keeps those listeners; dropping it stops them.
std::shared_ptr<void> startStreaming(reg::Registry& registry);

} // namespace ombla
