/*
 * Keeps a clock that advances by the monotonic time from a wall-clock start, and passes sync
 * events to a replaceable sink.
 */
#include "core/mono_clock.h"

#include "core/app_log.h"
#include "core/scheduler.h"

namespace ombla {

MonoClock::MonoClock(Scheduler* scheduler) : m_scheduler(scheduler)
{
    Scheduler& s = this->scheduler();
    m_stopwatchStart = s.monotonicMs();
    const qint64 wall = s.wallMs();
    // Takes off the stopwatch time spent since its start, so that nowMs matches the wall reading.
    m_base = wall - (s.monotonicMs() - m_stopwatchStart);
}

Scheduler& MonoClock::scheduler() const
{
    return m_scheduler ? *m_scheduler : Scheduler::instance();
}

qint64 MonoClock::nowMs() const
{
    return m_base + (scheduler().monotonicMs() - m_stopwatchStart);
}

qint64 MonoClock::jumpMs()
{
    const qint64 gap = scheduler().wallMs() - nowMs();
    // After the wall clock is set 5000 ms ahead, the first call returns 5000 and the next 0.
    const qint64 jump = gap - m_lastGap;
    m_lastGap = gap;
    return jump;
}

MonoClock& monoClock()
{
    static MonoClock clock;
    return clock;
}

qint64 monoNowMs()
{
    return monoClock().nowMs();
}

SyncLogSink& syncLogSink()
{
    static SyncLogSink sink;
    return sink;
}

void syncLog(const QString& event, const Json& fields)
{
    // An empty sink drops the event.
    if (const SyncLogSink& sink = syncLogSink())
        sink(event, fields);
}

void routeSyncLogToAppLog()
{
    syncLogSink() = [](const QString& event, const Json& fields) {
        appLog().debug(QStringLiteral("sync"), event, fields);
    };
}

} // namespace ombla
