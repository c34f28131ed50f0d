#pragma once

#include "registry/registry.h"

#include <memory>

namespace ombla {

// Starts the box link, gives the download engine its per-run client
// chooser (the box when it holds the file) and follows the trip route's
// address: on every change the views that read the server fetch again from
// the new side and the live channel reconnects there. The listener and the
// chooser live as long as what is returned.
std::shared_ptr<void> startTravel(reg::Registry& registry);

} // namespace ombla
