#pragma once

#include "registry/registry.h"

#include <qcoro/qcorotask.h>

namespace ombla {

// Playback positions kept on this device, merged with the server's. Until
// positions are stored locally there is nothing to merge or push, so a
// sync completes at once.
struct WatchStoreState
{
    bool operator==(const WatchStoreState&) const = default;
};

class WatchStore : public reg::StateHolder<WatchStoreState>
{
public:
    WatchStoreState build(reg::Ref&) override { return {}; }
    // Merges the server's positions into the local ones and pushes local
    // changes; completes quietly when the server cannot be reached.
    virtual QCoro::Task<void> sync() { co_return; }
};
inline const reg::StateProvider<WatchStore> watchStoreProvider("watchStoreProvider");

} // namespace ombla
