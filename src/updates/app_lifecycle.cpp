/*
 * Calls registered listeners when the application becomes active again after having been in
 * another state.
 */
#include "updates/app_lifecycle.h"

#include <QGuiApplication>

namespace ombla {

QtAppLifecycle::QtAppLifecycle()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) {
                    // The first state reported only sets m_state: active, inactive, active calls
                    // the listeners once, at the third.
                    const bool resumed =
                        s == Qt::ApplicationActive && m_state && *m_state != Qt::ApplicationActive;
                    m_state = s;
                    if (!resumed)
                        return;
                    // A listener may remove itself (or others) while it runs.
                    const auto listeners = m_listeners;
                    for (const auto& [id, fn] : listeners) {
                        // The loop runs over a copy, so a listener removed meanwhile must be
                        // looked up here to be skipped.
                        if (m_listeners.count(id))
                            fn();
                    }
                });
    }
}

std::function<void()> QtAppLifecycle::onResumed(std::function<void()> fn)
{
    const auto id = m_next++;
    m_listeners.emplace(id, std::move(fn));
    // Lets the returned function be called after m_alive is gone, when it does nothing.
    std::weak_ptr<bool> alive = m_alive;
    return [this, alive, id]() {
        if (alive.lock())
            m_listeners.erase(id);
    };
}

} // namespace ombla

#include "moc_app_lifecycle.cpp"
