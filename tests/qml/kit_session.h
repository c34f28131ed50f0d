#pragma once

// One kit of a Qt Quick test's hooks at a time: the kit's registry is the
// views' while it lives, and its virtual clock's due work is pumped every
// few ms, so timers the views start run without the case stepping them.

#include "registry/registry.h"

#include <QTimer>

#include <memory>
#include <utility>

namespace ombla::test {

template <typename Kit> class KitSession
{
public:
    KitSession()
    {
        QObject::connect(&m_pump, &QTimer::timeout, [this]() {
            if (m_kit)
                m_kit->clock->runDue();
        });
    }
    KitSession(const KitSession&) = delete;
    KitSession& operator=(const KitSession&) = delete;
    ~KitSession() { stop(); }

    // Ends the running kit, if any, and makes a new one from `args`.
    template <typename... Args> Kit& start(Args&&... args)
    {
        stop();
        m_previous = reg::Registry::current();
        m_kit = std::make_unique<Kit>(std::forward<Args>(args)...);
        m_pump.start(5);
        return *m_kit;
    }
    // Ends the kit and puts back the registry that was current before;
    // false when none ran.
    bool stop()
    {
        if (!m_kit)
            return false;
        m_pump.stop();
        m_kit.reset();
        reg::Registry::setCurrent(m_previous);
        return true;
    }
    Kit* operator->() const { return m_kit.get(); }
    explicit operator bool() const { return m_kit != nullptr; }

private:
    QTimer m_pump;
    std::unique_ptr<Kit> m_kit;
    reg::Registry* m_previous = nullptr;
};

} // namespace ombla::test
