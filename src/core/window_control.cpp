/*
 * Finds the app's main window, prepares it for showing and switches full screen.
 * DesktopWindowControl asks its window function again at each call, so it holds no window pointer
 * of its own. setFullScreen and setupMainWindow log a std::exception at debug level and carry on,
 * whereas setWindowIcon throws to its caller.
 */
#include "core/window_control.h"

#include "core/app_log.h"

#include <QGuiApplication>
#include <QIcon>

#include <stdexcept>

#ifdef Q_OS_WIN
#include "core/win32_shell.h"
#endif

namespace ombla {

namespace {

const QString kWindowControlLog = QStringLiteral("window");

bool _ordinary(const QWindow* w)
{
    // Tooltips, popups and splash screens can be top-level windows too, and must not be taken for
    // the main window.
    const Qt::WindowType type = w->type();
    return type == Qt::Window || type == Qt::Dialog;
}

void _requestDarkFrame(QWindow* window)
{
#ifdef Q_OS_WIN
    win32shell::useDarkFrame(reinterpret_cast<void*>(window->winId()));
#else
    // Linux window managers draw frames from the desktop's own theme;
    // Qt 6.4 has no request for a dark one.
    (void)window;
#endif
}

} // namespace

QWindow* mainWindow()
{
    if (!qGuiApp)
        return nullptr;
    // The first visible ordinary window wins; a hidden one is used only when none is visible, for
    // example before the first show.
    QWindow* fallback = nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (!_ordinary(w))
            continue;
        if (w->isVisible())
            return w;
        if (!fallback)
            fallback = w;
    }
    return fallback;
}

DesktopWindowControl::DesktopWindowControl(WindowFn window) : m_window(std::move(window)) {}

QCoro::Task<void> DesktopWindowControl::setFullScreen(bool on)
{
    try {
        QWindow* w = m_window ? m_window() : nullptr;
        if (!w)
            co_return;
        // Only the full-screen flag changes, so leaving full screen returns
        // to a maximised window when it was maximised before.
        Qt::WindowStates states = w->windowStates();
        // Maximised and full screen together are 2 | 4 = 6; clearing the flag leaves 2, maximised.
        states.setFlag(Qt::WindowFullScreen, on);
        w->setWindowStates(states);
        if (!w->isVisible())
            w->setVisible(true);
    } catch (const std::exception& e) {
        appLog().debug(kWindowControlLog, QStringLiteral("full screen request dropped"),
                       {{"error", std::string(e.what())}});
    }
    co_return;
}

QCoro::Task<bool> DesktopWindowControl::isFullScreen()
{
    try {
        QWindow* w = m_window ? m_window() : nullptr;
        co_return w && w->windowStates().testFlag(Qt::WindowFullScreen);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> setupMainWindow(QWindow* window)
{
    QPointer<QWindow> w = window;
    if (!qGuiApp || !w)
        co_return;
    try {
        // The native window must exist before its frame can be asked for.
        w->create();
        // An inner try, so a desktop that refuses the dark frame still gets its window shown and
        // activated.
        try {
            _requestDarkFrame(w);
        } catch (const std::exception& e) {
            appLog().debug(kWindowControlLog, QStringLiteral("dark frame refused"),
                           {{"error", std::string(e.what())}});
        }
        w->show();
        w->requestActivate();
    } catch (const std::exception& e) {
        appLog().debug(kWindowControlLog, QStringLiteral("window preparation failed"),
                       {{"error", std::string(e.what())}});
    }
    co_return;
}

QCoro::Task<void> setWindowIcon(QPointer<QWindow> window, QString iconFile)
{
    if (!window)
        throw std::runtime_error("no window to set the icon of");
    const QIcon icon(iconFile);
    // QIcon can be non-null for a file that is missing or unreadable; having no sizes gives that
    // away.
    if (icon.isNull() || icon.availableSizes().isEmpty())
        throw std::runtime_error("no icon in " + iconFile.toStdString());
    window->setIcon(icon);
    co_return;
}

bool isPhoneLayout(double logicalWidth)
{
    return logicalWidth < 600.0;
}

bool isPhoneLayout(const QWindow* window)
{
    // width() is in device-independent pixels: 1000 physical pixels at scale 2 give 500, a phone
    // layout. Exactly 600 isn't one, and neither is a null window.
    return window && isPhoneLayout(static_cast<double>(window->width()));
}

} // namespace ombla
