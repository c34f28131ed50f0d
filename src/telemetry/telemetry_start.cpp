#include "telemetry/telemetry_start.h"

#include "telemetry/telemetry_entries.h"

namespace ombla {

void startTelemetry(reg::Registry& registry)
{
    registry.read(telemetryProvider)->start();
}

QCoro::Task<void> telemetryBeat(reg::Registry& registry)
{
    // The service is kept in the frame: the registry may replace its entry
    // while the beat runs.
    std::shared_ptr<TelemetryService> service = registry.read(telemetryProvider);
    auto beating = service->beat();
    co_await std::move(beating);
}

} // namespace ombla
