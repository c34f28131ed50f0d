#include "core/next_frame.h"

#include "core/scheduler.h"

#include <QPointer>
#include <QQuickWindow>

#include <memory>

namespace ombla {

namespace {
QPointer<QQuickWindow>& _window()
{
    static QPointer<QQuickWindow> window;
    return window;
}
} // namespace

void setFrameWindow(QQuickWindow* window)
{
    _window() = window;
}

void afterNextFrame(std::function<void()> fn)
{
    QQuickWindow* window = _window();
    if (!window || !window->isVisible()) {
        Scheduler::instance().singleShot(0, std::move(fn));
        return;
    }
    // frameSwapped may come from the render thread; the queued connection
    // brings the call back to the event loop. Two frames can be swapped
    // before the first queued call runs, and both calls are then already
    // queued: only the first one runs fn (which may resume a coroutine
    // that must not be resumed twice).
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto done = std::make_shared<bool>(false);
    *connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [connection, done, fn = std::move(fn)]() {
            QObject::disconnect(*connection);
            if (*done)
                return;
            *done = true;
            fn();
        },
        Qt::QueuedConnection);
    window->update();
}

} // namespace ombla
