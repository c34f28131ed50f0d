/*
 * Puts a QML timer's properties on top of one scheduler Timer. Changes to interval, repeat or
 * running all lead to arm(), which cancels the old timer and starts a full new interval, but only
 * once the component is complete. Until then running is merely remembered, so the order of
 * property assignments doesn't matter.
 */
#include "ui/scheduler_timer.h"

#include <QPointer>

namespace ombla {

SchedulerTimer::SchedulerTimer(QObject* parent) : QObject(parent) {}

void SchedulerTimer::setInterval(int ms)
{
    if (m_interval == ms)
        return;
    m_interval = ms;
    if (m_running)
        arm();
    Q_EMIT intervalChanged();
}

void SchedulerTimer::setRepeat(bool on)
{
    if (m_repeat == on)
        return;
    m_repeat = on;
    if (m_running)
        arm();
    Q_EMIT repeatChanged();
}

void SchedulerTimer::setRunning(bool on)
{
    if (m_running == on)
        return;
    m_running = on;
    if (on)
        arm();
    else
        m_timer.cancel();
    Q_EMIT runningChanged();
}

void SchedulerTimer::restart()
{
    if (!m_running) {
        setRunning(true);
        return;
    }
    arm();
}

void SchedulerTimer::componentComplete()
{
    m_complete = true;
    if (m_running)
        arm();
}

void SchedulerTimer::arm()
{
    m_timer.cancel();
    if (!m_complete || !m_running)
        return;
    // The callback holds a guarded pointer, so it does nothing once the object is deleted.
    QPointer<SchedulerTimer> self(this);
    auto fn = [self] {
        if (self)
            self->fire();
    };
    m_timer = m_repeat ? Timer::periodic(m_interval, fn) : Timer::singleShot(m_interval, fn);
}

void SchedulerTimer::fire()
{
    // A single shot is reset before triggered() goes out, so a handler can start the timer again.
    if (!m_repeat) {
        m_running = false;
        m_timer = Timer();
        Q_EMIT runningChanged();
    }
    Q_EMIT triggered();
}

} // namespace ombla

#include "moc_scheduler_timer.cpp"
