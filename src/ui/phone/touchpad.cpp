/*
 * Turns finger positions into direction steps, flicks and "select". Moves within the slop send
 * nothing; past it, each movement adds to a travel that update cuts into steps. On release, a
 * touch that never became a drag selects, while a drag that sent no step may still count as a
 * flick by its speed. The samples behind that speed cover only a short recent window.
 */
#include "ui/phone/touchpad.h"

#include "core/scheduler.h"

#include <cmath>

namespace ombla {

namespace touchpad {

QString direction(double x, double y)
{
    if (std::abs(x) > std::abs(y))
        return x > 0 ? QStringLiteral("right") : QStringLiteral("left");
    return y > 0 ? QStringLiteral("down") : QStringLiteral("up");
}

void Gesture::start()
{
    m_travel = {};
    m_moved = false;
}

QStringList Gesture::update(double dx, double dy)
{
    QStringList steps;
    m_travel += QPointF(dx, dy);
    // Each step takes kStep off the longer axis and drops the other axis. A drag of 2.5 steps to
    // the right gives "right" twice and leaves half a step for the next update.
    while (std::hypot(m_travel.x(), m_travel.y()) >= kStep) {
        const double x = m_travel.x();
        const double y = m_travel.y();
        const bool horizontal = std::abs(x) > std::abs(y);
        steps << direction(x, y);
        m_moved = true;
        m_travel = horizontal ? QPointF(x - std::copysign(kStep, x), 0)
                              : QPointF(0, y - std::copysign(kStep, y));
    }
    return steps;
}

std::optional<QString> Gesture::end(double vx, double vy) const
{
    if (m_moved || std::hypot(vx, vy) < kFlickSpeed)
        return std::nullopt;
    return direction(vx, vy);
}

} // namespace touchpad

void TouchpadState::press(double x, double y)
{
    m_down = true;
    m_dragging = false;
    m_pressAt = m_lastAt = QPointF(x, y);
    m_samples.clear();
    _sample(m_pressAt);
}

void TouchpadState::moveTo(double x, double y)
{
    if (!m_down)
        return;
    const QPointF at(x, y);
    _sample(at);
    if (!m_dragging) {
        const QPointF from = at - m_pressAt;
        if (std::hypot(from.x(), from.y()) < touchpad::kTapSlop)
            return;
        // The drag starts past the slop with all its movement so far.
        m_dragging = true;
        m_gesture.start();
        m_lastAt = m_pressAt;
    }
    const QPointF delta = at - m_lastAt;
    m_lastAt = at;
    for (const QString& step : m_gesture.update(delta.x(), delta.y()))
        _send(step);
}

void TouchpadState::release(double x, double y)
{
    if (!m_down)
        return;
    // The final position counts too: it can start the drag or add a step, so it is taken while
    // m_down is still set.
    moveTo(x, y);
    m_down = false;
    if (!m_dragging) {
        _send(QStringLiteral("select"));
        return;
    }
    m_dragging = false;
    // The velocity over the last samples; none when the finger rested.
    const Sample& first = m_samples.front();
    const Sample& lastSample = m_samples.back();
    // A finger that rested longer than the window leaves just the release sample, so the time is 0
    // and no flick follows.
    const qint64 ms = lastSample.ms - first.ms;
    if (ms <= 0)
        return;
    const QPointF v = (lastSample.at - first.at) * (1000.0 / double(ms));
    if (const auto flick = m_gesture.end(v.x(), v.y()))
        _send(*flick);
}

void TouchpadState::cancel()
{
    m_down = false;
    m_dragging = false;
    m_samples.clear();
}

void TouchpadState::_sample(const QPointF& at)
{
    const qint64 now = Scheduler::instance().monotonicMs();
    m_samples.push_back({now, at});
    while (m_samples.size() > 1 && now - m_samples.front().ms > touchpad::kVelocityWindowMs)
        m_samples.pop_front();
}

void TouchpadState::_send(const QString& direction)
{
    if (direction != m_last) {
        m_last = direction;
        Q_EMIT lastChanged();
    }
    // Sent for a repeated direction too, while lastChanged marks only a change.
    Q_EMIT move(direction);
}

} // namespace ombla
