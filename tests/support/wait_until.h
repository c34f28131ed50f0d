#pragma once

// Spins the real event loop until a condition holds or the deadline passes.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace ombla::test {

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// The same with a finer step and a shorter default limit, for tests that
// drive the app's own servers and clients on this loop.
inline bool pollUntil(const std::function<bool()>& pred, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

} // namespace ombla::test
