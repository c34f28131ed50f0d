#pragma once

#include "registry/registry.h"

namespace ombla {

// Whether saved reactions of other people replay while the user watches
// alone: on a server with per-item audiences, unless the user's replay
// audience is "nobody"; elsewhere the device's own together preference.
bool buildSoloReactionsOn(reg::Ref& ref);
extern const reg::ValueProvider<bool> soloReactionsOnProvider;

} // namespace ombla
