#pragma once

#include "registry/registry.h"

namespace ombla {

// Creates the process-wide artwork cache on the app's client and folder,
// before the first screen asks it for a picture.
void createArtCache(reg::Registry& registry);

} // namespace ombla
