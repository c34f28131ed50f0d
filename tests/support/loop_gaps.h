#pragma once

// The longest stretch the event loop went without a turn while it runs.

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace ombla::test {

// Nanoseconds this thread has waited to be run since it started: on a
// loaded machine the loop also stalls while the thread is ready but has no
// core, which is no fault of the code it runs.
inline qint64 runQueueWaitNs()
{
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() : 0;
}

// The longest time between two turns of the event loop while it runs,
// leaving out the time the thread waited for a core: what remains is the
// loop's own work and what it blocked on (a lock, a file, a call).
class LoopGaps
{
public:
    LoopGaps()
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { _tick(); });
        reset();
        m_timer.start();
    }
    double largestMs() const { return double(m_largestNs) / 1e6; }
    void reset()
    {
        m_lastNs = m_clock.nsecsElapsed();
        m_lastWaitNs = runQueueWaitNs();
        m_largestNs = 0;
    }

private:
    void _tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 wait = runQueueWaitNs();
        m_largestNs = std::max(m_largestNs, (now - m_lastNs) - (wait - m_lastWaitNs));
        m_lastNs = now;
        m_lastWaitNs = wait;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_lastWaitNs = 0;
    qint64 m_largestNs = 0;
};

} // namespace ombla::test
