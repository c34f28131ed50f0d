/*
 * Runs the steps as a small state machine driven by a deadline. A periodic tick calls _check,
 * which asks for the phase again while time is left and otherwise goes through next, so a run
 * nobody touches still ends by itself. refresh sets a new deadline when the phase differs from the
 * remembered one, and activity starts the current one over. Once m_finished is set, by next on the
 * last step, by done or by close, these methods return at once and the time left stays frozen.
 */
#include "together/end_flow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <algorithm>

namespace ombla {

QString endStepName(EndStepKind step)
{
    switch (step) {
    case EndStepKind::rating:
        return QStringLiteral("rating");
    case EndStepKind::predictions:
        return QStringLiteral("predictions");
    case EndStepKind::year:
        break;
    }
    return QStringLiteral("year");
}

QString endStepLabel(EndStepKind step)
{
    switch (step) {
    case EndStepKind::rating:
        return QStringLiteral("How was it?");
    case EndStepKind::predictions:
        return QStringLiteral("The predictions");
    case EndStepKind::year:
        break;
    }
    return QStringLiteral("Guess the year");
}

QString endPhaseName(EndPhase phase)
{
    switch (phase) {
    case EndPhase::input:
        return QStringLiteral("input");
    case EndPhase::waiting:
        return QStringLiteral("waiting");
    case EndPhase::resolved:
        break;
    }
    return QStringLiteral("resolved");
}

EndFlow::EndFlow(QList<EndStepKind> steps, EndFlowHooks hooks, EndFlowLimits limits,
                 QObject* parent)
    : QObject(parent), m_steps(std::move(steps)), m_hooks(std::move(hooks)), m_limits(limits)
{
    if (m_steps.isEmpty()) {
        // Nothing to show: the run is over before it began.
        m_finished = true;
        // With no steps there is no event filter, no timer and no hook call, so onFinish does not
        // run either.
        return;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    refresh();
    _enterLater();
    QPointer<EndFlow> self(this);
    m_tick = Timer::periodic(kTickMs, [self] {
        if (self)
            self->_check();
    });
}

EndFlow::~EndFlow()
{
    // The application object may already be gone when this one is destroyed.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

QString EndFlow::stepLine() const
{
    return QStringLiteral("%1 of %2 · ").arg(m_index + 1).arg(m_steps.size()) +
           endStepLabel(step());
}

QString EndFlow::nextLabel() const
{
    if (isLast())
        return QStringLiteral("Finish");
    return currentPhase() == EndPhase::input ? QStringLiteral("Skip") : QStringLiteral("Next");
}

QString EndFlow::nextText() const
{
    return nextLabel() + QStringLiteral(" · ") + QString::number(secondsLeft());
}

qint64 EndFlow::leftMs() const
{
    if (m_finished)
        return m_leftAtFinishMs;
    // A tick can arrive after the deadline, so the difference is held at zero.
    return std::max<qint64>(0, m_deadlineMs - Scheduler::instance().monotonicMs());
}

int EndFlow::secondsLeft() const
{
    // Adding 999 before dividing rounds up: 44,001 ms shows 45, 44,000 ms shows 44, and 0 appears
    // only when no time is left.
    return int(std::clamp<qint64>((leftMs() + 999) / 1000, 0, 999));
}

double EndFlow::progress() const
{
    if (m_limitMs <= 0)
        return 0;
    // With 3,000 of 12,000 ms left this is 0.25.
    return std::clamp(double(leftMs()) / double(m_limitMs), 0.0, 1.0);
}

qint64 EndFlow::_durationFor(EndPhase phase) const
{
    switch (phase) {
    case EndPhase::input:
        return m_limits.inputMs;
    case EndPhase::waiting:
        return m_limits.waitingMs;
    case EndPhase::resolved:
        break;
    }
    return m_limits.resolvedMs;
}

void EndFlow::_restart()
{
    // A negative limit counts as zero, and the next tick then moves the run on.
    m_limitMs = std::max<qint64>(0, _durationFor(currentPhase()));
    m_deadlineMs = Scheduler::instance().monotonicMs() + m_limitMs;
}

void EndFlow::refresh()
{
    if (m_finished)
        return;
    const EndPhase now = m_hooks.phaseOf ? m_hooks.phaseOf(step()) : EndPhase::input;
    // An unset m_phase differs from every phase, so the first refresh of a step starts its clock.
    // An unchanged phase keeps its deadline, which lets the tick call this freely.
    if (now != m_phase) {
        m_phase = now;
        _restart();
    }
    emit changed();
}

void EndFlow::_check()
{
    if (m_finished)
        return;
    if (leftMs() > 0)
        refresh();
    else
        next();
}

void EndFlow::activity()
{
    if (m_finished || m_phase == EndPhase::resolved)
        return;
    _restart();
    emit changed();
}

void EndFlow::_enterLater()
{
    // The step begins once the view shows it, after the current piece of work.
    QPointer<EndFlow> self(this);
    // The index is remembered because the run may move on before the timer fires; onEnter must not
    // run for a step that was already left.
    const int index = m_index;
    m_enter = Timer::singleShot(0, [self, index] {
        if (!self || self->m_finished || self->m_index != index)
            return;
        if (self->m_hooks.onEnter)
            self->m_hooks.onEnter(self->step());
        // Entering opens the step's game, which usually changes its phase.
        self->refresh();
    });
}

void EndFlow::next()
{
    if (m_finished)
        return;
    // Runs before the index moves, while step() still names the step being left.
    if (m_hooks.onLeave)
        m_hooks.onLeave(step());
    if (!isLast()) {
        ++m_index;
        // Forgetting the phase gives the new step its full time even when it is in the same phase
        // as the last one.
        m_phase.reset();
        _restart();
        refresh();
        _enterLater();
        return;
    }
    // Read before m_finished is set, because leftMs returns this very field afterwards.
    m_leftAtFinishMs = leftMs();
    m_finished = true;
    m_tick.cancel();
    m_enter.cancel();
    emit changed();
    if (m_hooks.onFinish)
        m_hooks.onFinish(false);
}

void EndFlow::done()
{
    if (m_finished)
        return;
    m_leftAtFinishMs = leftMs();
    // Set before onLeave, so a hook that calls back into next, refresh or activity changes
    // nothing.
    m_finished = true;
    m_tick.cancel();
    m_enter.cancel();
    if (m_hooks.onLeave)
        m_hooks.onLeave(step());
    emit changed();
    if (m_hooks.onFinish)
        m_hooks.onFinish(true);
}

void EndFlow::close()
{
    if (m_finished)
        return;
    m_leftAtFinishMs = leftMs();
    m_finished = true;
    m_tick.cancel();
    m_enter.cancel();
    emit changed();
}

bool EndFlow::eventFilter(QObject* watched, QEvent* event)
{
    // Every key counts as activity; none is taken, so keys keep their other
    // effects.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        activity();
    return QObject::eventFilter(watched, event);
}

} // namespace ombla

#include "moc_end_flow.cpp"
