#pragma once

#include "registry/registry.h"

#include <QMetaObject>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>

namespace ombla {

// Runs an action once when the app quits: install on quit.
class QuitHook
{
public:
    virtual ~QuitHook() = default;
    // The action runs synchronously inside the quit, so the app cannot end
    // before it has.
    virtual void arm(std::function<void()> action) = 0;
    virtual void disarm() = 0;
};

// Over the main window's closing and the application's quit request: the
// first of the two to arrive runs the armed action, and the action runs
// at most once in a run, so a failed install still lets the window close.
class WindowManagerQuitHook final : public QuitHook
{
public:
    // window: the window whose closing counts as quitting (asked at arm).
    explicit WindowManagerQuitHook(std::function<QWindow*()> window);
    ~WindowManagerQuitHook() override;

    void arm(std::function<void()> action) override;
    void disarm() override;
    bool armed() const { return static_cast<bool>(m_action); }
    bool ran() const { return m_ran; }

    // The first top-level Qt Quick window.
    static QWindow* mainWindow();

private:
    void _run();
    std::function<QWindow*()> m_window;
    std::function<void()> m_action;
    QMetaObject::Connection m_quit;
    QPointer<QObject> m_closeWatch;
    bool m_ran = false;
};

extern const reg::ValueProvider<std::shared_ptr<QuitHook>> quitHookProvider;

} // namespace ombla
