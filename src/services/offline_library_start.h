#pragma once

#include "registry/registry.h"

namespace ombla {

// Starts the offline library's syncs (third in the first-frame start list).
void startOfflineLibrary(reg::Registry& registry);

} // namespace ombla
