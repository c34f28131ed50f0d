#pragma once

#include "registry/registry.h"

#include <qcoro/qcorotask.h>

namespace ombla {

// Starts the heartbeat, download reports and housekeeping of the telemetry
// service (from the first-frame start list).
void startTelemetry(reg::Registry& registry);
// One heartbeat: pings the server and sets the online flag; never fails.
QCoro::Task<void> telemetryBeat(reg::Registry& registry);

} // namespace ombla
