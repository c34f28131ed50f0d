#pragma once

#include "registry/registry.h"

namespace ombla {

// Stand-in until media-request polling arrives; start-up already calls it in its place.
inline void startRequestsService(reg::Registry&) {}
// Ready media requests not seen yet; the top bar shows it on "Requests".
inline const reg::ValueProvider<int> requestsBadgeProvider("requestsBadgeProvider",
                                                           [](reg::Ref&) { return 0; });

} // namespace ombla
