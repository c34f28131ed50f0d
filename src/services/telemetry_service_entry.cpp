// The entries this header declares, defined once.
#include "services/telemetry_service_entry.h"

namespace ombla {

const reg::ValueProvider<std::shared_ptr<TelemetryService>>
    telemetryProvider("telemetryProvider", [](reg::Ref& ref) {
        auto service = std::make_shared<TelemetryService>(telemetryDeps(ref.registry()));
        ref.onDispose([service]() { service->dispose(); });
        return service;
    });

} // namespace ombla
