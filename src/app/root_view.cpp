#include "app/root_view.h"

#include "app/first_frame_starts.h"
#include "core/next_frame.h"
#include "core/scheduler.h"
#include "nav/route_location.h"
#include "nav/router_provider.h"

namespace ombla {

RootViewState::RootViewState(QObject* parent) : QObject(parent) {}

RootViewState::~RootViewState()
{
    if (m_router)
        QObject::disconnect(m_router, nullptr, this, nullptr);
}

QObject* RootViewState::router() const
{
    if (!m_router) {
        // Read once, at first use, and kept for the life of the view.
        if (auto* registry = reg::Registry::current())
            const_cast<RootViewState*>(this)->m_router = registry->read(routerProvider);
    }
    return m_router;
}

void RootViewState::setWindow(QQuickWindow* window)
{
    if (window == m_window)
        return;
    m_window = window;
    setFrameWindow(window);
    armStarts();
    Q_EMIT windowChanged();
}

void RootViewState::componentComplete()
{
    m_complete = true;
    armStarts();
    if (!router())
        return;
    connect(m_router, &Router::changed, this, &RootViewState::trackRoute);
    trackRoute();
}

void RootViewState::armStarts()
{
    // Armed once, when both the view and its window exist, so the services
    // start after the frame that shows the first screen.
    if (!m_startsServices || m_armed || !m_complete || !m_window)
        return;
    m_armed = true;
    QPointer<RootViewState> self(this);
    afterNextFrame([self]() {
        if (self)
            self->startServices();
    });
}

void RootViewState::startServices()
{
    auto* registry = reg::Registry::current();
    if (m_servicesStarted || !registry)
        return;
    m_servicesStarted = true;
    runFirstFrameStarts(*registry, m_keep);
    Q_EMIT servicesStartedChanged();
}

void RootViewState::trackRoute()
{
    if (!m_router)
        return;
    const QString location = m_router->matchedLocation();
    // Published after the current piece of work, and only while the view
    // still exists.
    QPointer<RootViewState> self(this);
    Scheduler::instance().singleShot(0, [self, location]() {
        if (!self)
            return;
        if (auto* registry = reg::Registry::current())
            registry->holder(routeLocationProvider).set(location);
    });
}

} // namespace ombla

#include "moc_root_view.cpp"
