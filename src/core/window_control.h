#pragma once

#include <QPointer>
#include <QWindow>

#include <functional>

#include <qcoro/qcorotask.h>

namespace ombla {

// Full screen on, off and query, for the player and TV mode.
class WindowControl
{
public:
    virtual ~WindowControl() = default;
    // Asks the window manager to enter or leave full screen; failures are
    // ignored.
    virtual QCoro::Task<void> setFullScreen(bool on) = 0;
    // False when there is no window or its state cannot be read.
    virtual QCoro::Task<bool> isFullScreen() = 0;
};

// The app's main window: the first visible ordinary top-level window,
// else the first ordinary one; null before there is one.
QWindow* mainWindow();

// WindowControl over a desktop window, looked up at each call so it follows
// the window start-up creates later.
class DesktopWindowControl final : public WindowControl
{
public:
    using WindowFn = std::function<QWindow*()>;
    explicit DesktopWindowControl(WindowFn window = mainWindow);
    QCoro::Task<void> setFullScreen(bool on) override;
    QCoro::Task<bool> isFullScreen() override;

private:
    WindowFn m_window;
};

// Prepares the main window at start: dark frame where the platform has
// one, then shows it and gives it the focus. Never fails.
QCoro::Task<void> setupMainWindow(QWindow* window);

// Sets a window's icon (and with it the taskbar button's) from an icon
// file. Throws when there is no window or the file gives no picture.
QCoro::Task<void> setWindowIcon(QPointer<QWindow> window, QString iconFile);

// Windows narrower than 600 logical pixels use the phone layout.
bool isPhoneLayout(double logicalWidth);
bool isPhoneLayout(const QWindow* window);

} // namespace ombla
