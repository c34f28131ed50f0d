#pragma once

#include "registry/registry.h"

#include <qcoro/qcorotask.h>

namespace ombla {

// Stand-in until the telemetry service arrives; start-up already calls it in its place.
inline void startTelemetry(reg::Registry&) {}
// One heartbeat: pings the server and sets the online flag. Completes at once
// for now.
inline QCoro::Task<void> telemetryBeat(reg::Registry&)
{
    co_return;
}

} // namespace ombla
