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

} // namespace ombla::test
