#pragma once

#include "registry/registry.h"

namespace ombla {

// Runs the LAN share while someone is signed in to a server that offers it
// ("peers.v1"): started, or stopped without withdrawing the registration,
// at every change of the sign-in or the capabilities, and once now.
void startLanShare(reg::Registry& registry);

} // namespace ombla
