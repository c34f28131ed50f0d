/*
 * Tracks whether the app is in the foreground and wakes listeners when it returns there. Each
 * state change reported by Qt updates m_state, and only a change back to active runs the
 * listeners. Without a QGuiApplication no state ever arrives, and appForegroundProvider then
 * answers true.
 */
#include "state/app_lifecycle.h"

#include <QGuiApplication>

namespace ombla {

QtAppLifecycle::QtAppLifecycle()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) {
                    // The first active report at start-up finds m_state empty and wakes nobody;
                    // inactive followed by active does.
                    const bool resumed =
                        s == Qt::ApplicationActive && m_state && *m_state != Qt::ApplicationActive;
                    m_state = s;
                    if (!resumed)
                        return;
                    // A listener may remove itself (or others) while it runs.
                    const auto listeners = m_listeners;
                    for (const auto& [id, fn] : listeners) {
                        // The copy may still hold a listener that an earlier one has just removed,
                        // so its id is checked in the live map.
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
    // The returned remover may outlive this object; the lock then fails and m_listeners is not
    // touched.
    std::weak_ptr<bool> alive = m_alive;
    return [this, alive, id]() {
        if (alive.lock())
            m_listeners.erase(id);
    };
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<AppLifecycle>>
    appLifecycleProvider("appLifecycleProvider", [](reg::Ref&) -> std::shared_ptr<AppLifecycle> {
        return std::make_shared<QtAppLifecycle>();
    });

const reg::ValueProvider<std::function<bool()>>
    appForegroundProvider("appForegroundProvider", [](reg::Ref& ref) -> std::function<bool()> {
        std::weak_ptr<AppLifecycle> lifecycle = ref.watch(appLifecycleProvider);
        return [lifecycle]() {
            const auto l = lifecycle.lock();
            const auto s = l ? l->state() : std::nullopt;
            return !s || *s == Qt::ApplicationActive;
        };
    });

} // namespace ombla

#include "moc_app_lifecycle.cpp"
