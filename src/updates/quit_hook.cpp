/*
 * Runs one armed action when the main window closes or the application is about to quit. arm()
 * stores the action and hooks both signals, and both lead to _run(), where m_ran lets only the
 * first through. disarm() undoes the hooks but leaves m_ran as it is, so arming again after a run
 * has no effect.
 */
#include "updates/quit_hook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>

namespace ombla {

namespace {

// Sees the window's close event before the window acts on it, so the
// install runs while the app is still whole.
class CloseWatch final : public QObject
{
public:
    // The window owns the filter as its QObject parent. If the window goes first, the hook's
    // QPointer turns null and a later delete does nothing.
    CloseWatch(QWindow* window, std::function<void()> onClose)
        : QObject(window), m_onClose(std::move(onClose))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && m_onClose)
            m_onClose();
        // The base returns false, so the close event still reaches the window.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClose;
};

} // namespace

WindowManagerQuitHook::WindowManagerQuitHook(std::function<QWindow*()> window)
    : m_window(std::move(window))
{}

// Both hooks capture this, and the quit connection is tied to the application object, so they must
// be cut before the members go.
WindowManagerQuitHook::~WindowManagerQuitHook()
{
    disarm();
}

QWindow* WindowManagerQuitHook::mainWindow()
{
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (qobject_cast<QQuickWindow*>(w))
            return w;
    }
    return nullptr;
}

void WindowManagerQuitHook::arm(std::function<void()> action)
{
    m_action = std::move(action);
    // Connected once and kept when arm() is called again; only disarm() clears it.
    if (!m_quit)
        m_quit = QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                                  QCoreApplication::instance(), [this]() { _run(); });
    // Registered once: an earlier registration goes first.
    delete m_closeWatch.data();
    // The window is asked for on each call. With none, only aboutToQuit is left to run the action.
    if (QWindow* window = m_window ? m_window() : nullptr)
        m_closeWatch = new CloseWatch(window, [this]() { _run(); });
}

void WindowManagerQuitHook::disarm()
{
    m_action = nullptr;
    QObject::disconnect(m_quit);
    m_quit = {};
    delete m_closeWatch.data();
}

void WindowManagerQuitHook::_run()
{
    if (!m_action || m_ran)
        return;
    // Set before the call, so an action that itself triggers a close or quit cannot enter twice,
    // and one that throws still counts as run.
    m_ran = true;
    try {
        m_action();
    } catch (const std::exception&) {
        // The window closes whatever became of the install.
    }
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<QuitHook>>
    quitHookProvider("quitHookProvider", [](reg::Ref&) -> std::shared_ptr<QuitHook> {
        // Passes the function, not its result: the window is looked up at arm(), so it need not
        // exist yet.
        return std::make_shared<WindowManagerQuitHook>(WindowManagerQuitHook::mainWindow);
    });

} // namespace ombla
