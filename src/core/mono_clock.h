#pragma once

#include "core/json.h"

#include <QString>

#include <functional>

namespace ombla {

class Scheduler;

// Milliseconds that never jump when the wall clock is changed, yet start
// out on the wall clock's scale (since the Unix epoch), plus a measure of
// how far the wall clock has jumped against them since the last look.
class MonoClock
{
public:
    // Reads the given scheduler; without one, whichever scheduler is the
    // process-wide instance at each call (the global clock does this, so it
    // never holds on to a test's scheduler).
    explicit MonoClock(Scheduler* scheduler = nullptr);

    // The wall-clock time at construction advanced by the stopwatch.
    qint64 nowMs() const;
    // How far the wall clock moved against nowMs since the previous call
    // (or construction): positive forward, negative backward. Each call
    // consumes the jump it reports.
    qint64 jumpMs();

private:
    Scheduler& scheduler() const;

    Scheduler* m_scheduler;
    qint64 m_stopwatchStart = 0;
    qint64 m_base = 0;
    qint64 m_lastGap = 0;
};

// The one clock of the process, made on first use.
MonoClock& monoClock();
qint64 monoNowMs();

// Receives every sync event; does nothing until the start-up routes it.
using SyncLogSink = std::function<void(const QString& event, const Json& fields)>;
SyncLogSink& syncLogSink();

// Records one event of the playback timing code ("drift", "clock",
// "seek-skipped", ...) with its fields, handed unchanged to the sink.
void syncLog(const QString& event, const Json& fields = Json::object());

// Points the sink at the app log: debug records of the component "sync".
void routeSyncLogToAppLog();

} // namespace ombla
