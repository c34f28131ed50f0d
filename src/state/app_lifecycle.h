#pragma once

#include "registry/registry.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace ombla {

// The app's lifecycle as the updater and the companion need it: the last
// reported state and the return to the foreground.
class AppLifecycle
{
public:
    virtual ~AppLifecycle() = default;
    // None until the platform has reported a state.
    virtual std::optional<Qt::ApplicationState> state() const = 0;
    // Calls fn each time the app becomes active again, until the returned
    // function is called.
    virtual std::function<void()> onResumed(std::function<void()> fn) = 0;
};

// Over QGuiApplication::applicationStateChanged.
class QtAppLifecycle final : public QObject, public AppLifecycle
{
    Q_OBJECT
public:
    QtAppLifecycle();
    std::optional<Qt::ApplicationState> state() const override { return m_state; }
    std::function<void()> onResumed(std::function<void()> fn) override;

private:
    std::optional<Qt::ApplicationState> m_state;
    std::map<std::uint64_t, std::function<void()>> m_listeners;
    std::uint64_t m_next = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

extern const reg::ValueProvider<std::shared_ptr<AppLifecycle>> appLifecycleProvider;

// True while the app is in the foreground, or before any state was reported.
extern const reg::ValueProvider<std::function<bool()>> appForegroundProvider;

} // namespace ombla
