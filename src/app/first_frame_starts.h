#pragma once

#include "registry/registry.h"

#include <memory>
#include <vector>

namespace ombla {

// One background service the root view starts after its first frame.
struct StartItem
{
    const char* name;
    void (*start)(reg::Registry& registry, std::shared_ptr<void>& keep);
};

// The background services in the order they start: the one place where
// they are started at all.
const std::vector<StartItem>& firstFrameStartList();

// Runs the list in one go. keep receives what a service hands back for the
// root view to hold (the companion commands' subscription).
void runFirstFrameStarts(reg::Registry& registry, std::shared_ptr<void>& keep,
                         const std::vector<StartItem>& list = firstFrameStartList());

} // namespace ombla
