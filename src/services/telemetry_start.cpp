#include "services/telemetry_start.h"

#include "services/telemetry_service_entry.h"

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
