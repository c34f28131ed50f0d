#pragma once

// Spins the real event loop until a condition holds or the deadline passes.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace ombla::test {

// Runs what the event loop has pending and, when nothing is, sleeps until
// something arrives or `ms` pass: the step of every wait loop in the tests.
// QCoreApplication::processEvents(flags, ms) is no such step: it drops
// WaitForMoreEvents and returns at once when nothing is pending, so a loop
// around it spun a core at full speed for as long as it waited (hundreds
// of thousands of turns a second), taking that core from the servers,
// players and other tests the wait was for.
inline void waitForEvents(int ms)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        waitForEvents(20);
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
        waitForEvents(10);
    }
    return true;
}

} // namespace ombla::test
