#pragma once

#include "registry/registry.h"

#include <memory>

namespace ombla {

// Stand-in until the companion command listener arrives; start-up already calls it in its place.
// The subscription it answers ends when the caller drops it.
inline std::shared_ptr<void> startCompanionCommands(reg::Registry&)
{
    return {};
}

} // namespace ombla
