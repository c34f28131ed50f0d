#pragma once

#include "registry/registry.h"
#include "services/telemetry_service.h"

#include <memory>

namespace ombla {

// What the service reaches through the registry. It reads features above
// the services (TV mode, trips, the companion), so the start-up wiring in
// app/ defines it.
TelemetryDeps telemetryDeps(reg::Registry& registry);

// The one telemetry service of the app; start() runs from the first-frame
// start list.
extern const reg::ValueProvider<std::shared_ptr<TelemetryService>> telemetryProvider;

} // namespace ombla
