#pragma once

#include "registry/registry.h"

#include <memory>
#include <vector>

namespace ombla {

// What services hand back for the root view to hold: their watches end
// when it lets go.
using KeepList = std::vector<std::shared_ptr<void>>;

// One background service the root view starts after its first frame.
struct StartItem
{
    const char* name;
    void (*start)(reg::Registry& registry, KeepList& keep);
};

// The background services in the order they start: the one place where
// they are started at all.
const std::vector<StartItem>& firstFrameStartList();

// Runs the list in one go. keep receives what a service hands back for the
// root view to hold (the live channel's, the compatibility watch's and the
// companion commands' subscriptions).
void runFirstFrameStarts(reg::Registry& registry, KeepList& keep,
                         const std::vector<StartItem>& list = firstFrameStartList());

} // namespace ombla
