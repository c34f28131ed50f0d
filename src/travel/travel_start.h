#pragma once

#include "registry/registry.h"

#include <memory>

namespace ombla {

// Starts the box link and follows the trip route's address: on every
// change the views that read the server fetch again from the new side and
// the live channel reconnects there. The listener lives as long as what
// is returned.
std::shared_ptr<void> startTravel(reg::Registry& registry);

} // namespace ombla
