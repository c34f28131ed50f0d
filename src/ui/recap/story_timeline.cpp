/*
 * Derives a value from 0 to 1 from the Scheduler's monotonic clock and reports the end of a run
 * once. Position comes from an origin time and is not summed up frame by frame, so restart() and
 * release() just move the origin and then arm the end timer. Both step() and that timer can reach
 * the end; _end() lets the first one through and ignores the other.
 */
#include "ui/recap/story_timeline.h"

#include <algorithm>
#include <cmath>

namespace ombla {

// A duration of 0 or less becomes 1 ms, which keeps the division in _now() defined.
StoryTimeline::StoryTimeline(qint64 durationMs, QObject* parent)
    : QObject(parent), m_durationMs(std::max<qint64>(1, durationMs))
{}

double StoryTimeline::_now() const
{
    const qint64 elapsed = Scheduler::instance().monotonicMs() - m_originMs;
    return std::clamp(double(elapsed) / double(m_durationMs), 0.0, 1.0);
}

void StoryTimeline::_set(double v)
{
    if (v == m_value)
        return;
    m_value = v;
    Q_EMIT valueChanged();
}

void StoryTimeline::restart()
{
    const bool wasRunning = running();
    m_started = true;
    m_originMs = Scheduler::instance().monotonicMs();
    _set(0);
    _arm();
    if (running() != wasRunning)
        Q_EMIT runningChanged();
}

void StoryTimeline::hold()
{
    if (m_held)
        return;
    // Has to come before m_held is set, because step() does nothing on a held timeline and the
    // value would freeze at the last frame drawn.
    step();
    m_held = true;
    m_end.cancel();
    Q_EMIT runningChanged();
}

void StoryTimeline::release()
{
    if (!m_held)
        return;
    // With a duration of 10000 ms and a value of 0.25, the origin lands 2500 ms before now, so
    // _now() continues from 0.25.
    m_held = false;
    // Run on from where it stood.
    m_originMs = Scheduler::instance().monotonicMs() - qint64(std::llround(m_value * m_durationMs));
    _arm();
    Q_EMIT runningChanged();
}

void StoryTimeline::step()
{
    if (!m_started || m_held || m_value >= 1)
        return;
    const double v = _now();
    if (v >= 1) {
        _end();
        return;
    }
    _set(v);
}

void StoryTimeline::_arm()
{
    m_end.cancel();
    if (!m_started || m_held || m_value >= 1)
        return;
    const qint64 left = m_originMs + m_durationMs - Scheduler::instance().monotonicMs();
    m_end = Timer::singleShot(std::max<qint64>(0, left), [this]() { _end(); });
}

void StoryTimeline::_end()
{
    if (m_value >= 1)
        return;
    m_end.cancel();
    _set(1);
    Q_EMIT runningChanged();
    Q_EMIT finished();
}

} // namespace ombla

#include "moc_story_timeline.cpp"
