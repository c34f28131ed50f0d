#pragma once

#include "core/window_control.h"
#include "registry/registry.h"

#include <memory>

namespace ombla {

// Full screen of the app's window, for the player and TV mode; tests
// replace it with a recorder.
extern const reg::ValueProvider<std::shared_ptr<WindowControl>> windowControlProvider;

} // namespace ombla
