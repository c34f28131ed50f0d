#pragma once

#include "registry/registry.h"
#include "telemetry/event_queue.h"

#include <QString>

#include <memory>

namespace ombla {

// The usage-event outbox of the active account ("events-outbox.json" in
// its folder, a new queue per account). Sending is on while a sign-in
// token exists; each new token ties the waiting events to the server it
// was issued by.
std::shared_ptr<EventQueue> buildEventQueue(reg::Ref& ref);
extern const reg::ValueProvider<std::shared_ptr<EventQueue>> eventQueueProvider;

// The origin ("scheme://host:port") of the configured server address.
QString serverOrigin(const QString& serverUrl);

} // namespace ombla
