#pragma once

// The event loop as benchmarks watch it: how late a 10 ms timer fires
// while work runs beside it, and a bounded wait until something holds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace ombla::bench {

// Runs what the event loop has pending and, when nothing is, sleeps until
// something arrives or `ms` pass, as the app's own loop does. A loop around
// QCoreApplication::processEvents(flags, ms) does not sleep: that call
// drops WaitForMoreEvents and returns at once when nothing is pending, so
// the benchmark's side spun a core that the app never spins, beside the
// peer it is measured against.
inline void waitForEvents(int ms)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// How late each tick of a 10 ms timer comes while it runs.
class Lateness
{
public:
    Lateness()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            const qint64 now = m_clock.nsecsElapsed();
            m_late.push_back(double(std::max<qint64>(0, now - m_last - 10'000'000)) / 1e6);
            m_last = now;
        });
    }
    void start()
    {
        m_late.clear();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // Milliseconds late at the 99th percentile.
    double stopP99()
    {
        m_timer.stop();
        if (m_late.empty())
            return 0;
        std::sort(m_late.begin(), m_late.end());
        return m_late[std::min(m_late.size() - 1, size_t(double(m_late.size()) * 0.99))];
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    std::vector<double> m_late;
};

// Runs the event loop until pred holds, for at most ms.
inline bool spinUntil(const std::function<bool()>& pred, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        waitForEvents(5);
    }
    return true;
}

} // namespace ombla::bench
