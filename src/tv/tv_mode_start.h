#pragma once

#include "registry/registry.h"

namespace ombla {

// Run once after the first frame: enters TV mode when it is this run's start
// mode and someone can watch (a sign-in or a couch profile). Otherwise the
// desktop pages show, and TV mode can be entered later.
void startTvMode(reg::Registry& registry);

} // namespace ombla
