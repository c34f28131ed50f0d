#pragma once

#include "core/scheduler.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// A timeline of the recap story: runs from 0 to 1 over its duration on the
// Scheduler's monotonic clock. The story's views own no timers; they bind
// to `value`, which step() brings up to date once per frame, so holding or
// restarting the timeline holds or restarts every effect drawn from it. The
// end arrives on a Scheduler timer, so a slide moves on at its time even
// when no frame is drawn.
class StoryTimeline : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the recap screen")
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool held READ held NOTIFY runningChanged)
public:
    StoryTimeline(qint64 durationMs, QObject* parent = nullptr);

    qint64 durationMs() const { return m_durationMs; }
    double value() const { return m_value; }
    // Started and neither held nor at its end.
    bool running() const { return m_started && !m_held && m_value < 1; }
    bool held() const { return m_held; }

    // From 0 again, running (a hold stays in force).
    void restart();
    // Stands still where it is until released.
    void hold();
    void release();
    // Brings value up to the clock.
    Q_INVOKABLE void step();

Q_SIGNALS:
    void valueChanged();
    void runningChanged();
    // The timeline reached 1.
    void finished();

private:
    double _now() const;
    void _set(double v);
    void _arm();
    void _end();

    qint64 m_durationMs;
    double m_value = 0;
    bool m_started = false;
    bool m_held = false;
    // The monotonic time at which value would have been 0 without holds.
    qint64 m_originMs = 0;
    Timer m_end;
};

} // namespace ombla
