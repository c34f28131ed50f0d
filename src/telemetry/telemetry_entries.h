#pragma once

#include "registry/registry.h"
#include "telemetry/event_queue.h"
#include "telemetry/telemetry_service.h"

#include <memory>

namespace ombla {

// The usage-event outbox of the active account ("events-outbox.json" in
// its folder, a new queue per account). Sending is on while a sign-in
// token exists; each new token ties the waiting events to the server it
// was issued by.
std::shared_ptr<EventQueue> buildEventQueue(reg::Ref& ref);
inline const reg::ValueProvider<std::shared_ptr<EventQueue>>
    eventQueueProvider("eventQueueProvider", buildEventQueue);

// The origin ("scheme://host:port") of the configured server address.
QString serverOrigin(const QString& serverUrl);

// What the service reaches through the registry.
TelemetryDeps telemetryDeps(reg::Registry& registry);

// The one telemetry service of the app; start() runs from the first-frame
// start list.
inline const reg::ValueProvider<std::shared_ptr<TelemetryService>>
    telemetryProvider("telemetryProvider", [](reg::Ref& ref) {
        auto service = std::make_shared<TelemetryService>(telemetryDeps(ref.registry()));
        ref.onDispose([service]() { service->dispose(); });
        return service;
    });

} // namespace ombla
