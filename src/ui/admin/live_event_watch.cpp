#include "ui/admin/live_event_watch.h"

#include "core/json.h"
#include "services/live_channel.h"

#include <QPointer>

namespace ombla {

void LiveEventWatch::componentComplete()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    QPointer<LiveEventWatch> self(this);
    auto follow = [self](const LiveEvents& events) {
        if (!self)
            return;
        self->m_events = {};
        self->m_events = events.listen([self](const LiveEvent& e) {
            if (self)
                self->onEvent(e);
        });
    };
    follow(registry->read(liveEventsProvider));
    m_channel =
        registry->listen(liveEventsProvider, [follow](const std::optional<LiveEvents>&,
                                                      const LiveEvents& next) { follow(next); });
}

void LiveEventWatch::onEvent(const LiveEvent& event)
{
    if (m_types.contains(event.type))
        Q_EMIT arrived(event.type, json::toVariant(event.data));
}

} // namespace ombla

#include "moc_live_event_watch.cpp"
