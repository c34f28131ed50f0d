// The end cards of a film watched together: when they open, their steps
// and time limits, finishing alone or for everyone, and the wrap-up.
#include "ui/player/player_together.h"

#include "core/mono_clock.h"
#include "services/feature_flags.h"
#include "services/together/finished_night.h"
#include "services/together/session_games.h"
#include "services/together/together_controller.h"
#include "ui/player/player_screen_state.h"

#include <QDateTime>

namespace ombla {

namespace {
const QString kEndTag = QStringLiteral("player-together");
} // namespace

// ---- the end cards -------------------------------------------------------

void PlayerTogether::openEndFlow(const QString& why)
{
    if (m_endFlowOpen || m_endFlowOpening || m_wrappedUp || !m_sync || !session() ||
        !m_screen->m_job || m_screen->m_job->file.isEpisode() ||
        session()->finale() == QStringLiteral("done"))
        return;
    m_endFlowOpening = true;
    syncLog(QStringLiteral("end-flow"), Json{{"why", why.toStdString()}});
    if (m_screen->m_playback)
        detach(m_screen->m_playback->pause(), kEndTag);
    const int generation = ++m_endFlowGeneration;
    if (_registry().read(featureFlagsProvider).predictions()) {
        // The reveal gets 1.5 s; a hanging one does not hold the cards.
        QPointer<PlayerTogether> self(this);
        m_revealTimer = Timer::singleShot(kRevealWaitMs, [self, generation] {
            if (self)
                self->_continueEndFlow(generation);
        });
        detach(_reveal(this, generation), kEndTag);
    } else {
        _continueEndFlow(generation);
    }
}

QCoro::Task<void> PlayerTogether::_reveal(QPointer<PlayerTogether> self, int generation)
{
    try {
        co_await self->_registry().holder(predictionsProvider).reveal();
    } catch (const std::exception&) {
        // The cards open without the reveal.
    }
    if (self)
        self->_continueEndFlow(generation);
}

void PlayerTogether::_continueEndFlow(int generation)
{
    if (generation != m_endFlowGeneration || !m_endFlowOpening || m_endFlowOpen)
        return;
    m_revealTimer.cancel();
    if (m_disposed || !m_sync || !session())
        return;
    reg::Registry& r = _registry();
    const bool predictions = r.read(featureFlagsProvider).predictions() &&
                             !r.holder(predictionsProvider).state().view.items.isEmpty();
    const std::optional<qint64> year = session()->title ? session()->title->year : std::nullopt;
    const bool yearOn = r.holder(yearGameProvider).enabledFor(year);
    const QList<EndStepKind> steps = endSteps(predictions, yearOn);
    _enterStep(steps.first());
    m_endFlowOpening = false;
    m_endFlowOpen = true;
    m_endSteps = steps;
    m_trayOpen = false;
    m_trayTimer.cancel();
    m_soundsOpen = false;
    m_stepIndex = 0;
    _startStepClock();
    _changed();
    closeChat();
}

qint64 PlayerTogether::_limitFor(EndPhase phase) const
{
    switch (phase) {
    case EndPhase::input:
        return kInputMs;
    case EndPhase::waiting:
        return kWaitingMs;
    case EndPhase::resolved:
        break;
    }
    return kResolvedMs;
}

void PlayerTogether::_startStepClock()
{
    m_stepPhase = phase(m_endSteps.value(m_stepIndex));
    m_stepDeadline = Scheduler::instance().monotonicMs() + _limitFor(*m_stepPhase);
    QPointer<PlayerTogether> self(this);
    m_stepTimer = Timer::periodic(kStepTickMs, [self] {
        if (self)
            self->_stepTick();
    });
}

void PlayerTogether::_stepTick()
{
    if (m_disposed || !m_endFlowOpen || m_endSteps.isEmpty()) {
        m_stepTimer.cancel();
        return;
    }
    // A new phase starts its own limit.
    const EndPhase now = phase(m_endSteps.value(m_stepIndex));
    if (now != m_stepPhase) {
        m_stepPhase = now;
        m_stepDeadline = Scheduler::instance().monotonicMs() + _limitFor(now);
    }
    if (Scheduler::instance().monotonicMs() >= m_stepDeadline)
        stepNext();
    else
        _changed();
}

void PlayerTogether::stepActivity()
{
    if (!m_endFlowOpen || !m_stepPhase || *m_stepPhase == EndPhase::resolved)
        return;
    m_stepDeadline = Scheduler::instance().monotonicMs() + _limitFor(*m_stepPhase);
}

void PlayerTogether::stepNext()
{
    if (!m_endFlowOpen || m_endSteps.isEmpty() || m_finished)
        return;
    _leaveStep(m_endSteps.value(m_stepIndex));
    if (m_stepIndex + 1 >= m_endSteps.size()) {
        m_finished = true;
        m_stepTimer.cancel();
        finishEndFlow(false);
        return;
    }
    ++m_stepIndex;
    _startStepClock();
    _changed();
    // The next step is entered after the view's next frame.
    QPointer<PlayerTogether> self(this);
    const EndStepKind next = m_endSteps.value(m_stepIndex);
    Scheduler::instance().singleShot(0, [self, next] {
        if (self && !self->m_disposed && self->m_endFlowOpen)
            self->_enterStep(next);
    });
}

QString PlayerTogether::stepLine() const
{
    if (m_endSteps.isEmpty())
        return {};
    return QStringLiteral("%1 of %2 · ").arg(m_stepIndex + 1).arg(m_endSteps.size()) +
           endStepLabel(m_endSteps.value(m_stepIndex));
}

QString PlayerTogether::stepButton() const
{
    if (m_endSteps.isEmpty())
        return {};
    if (m_stepIndex + 1 >= m_endSteps.size())
        return QStringLiteral("Finish");
    return phase(m_endSteps.value(m_stepIndex)) == EndPhase::input ? QStringLiteral("Skip")
                                                                   : QStringLiteral("Next");
}

int PlayerTogether::secondsLeft() const
{
    if (!m_endFlowOpen)
        return 0;
    const qint64 left = m_stepDeadline - Scheduler::instance().monotonicMs();
    return int(std::max<qint64>(0, (left + 999) / 1000));
}

void PlayerTogether::_enterStep(EndStepKind step)
{
    syncLog(QStringLiteral("end-step"), Json{{"step", endStepName(step).toStdString()}});
    if (step == EndStepKind::rating)
        _registry().holder(sessionRatingProvider).open();
    else if (step == EndStepKind::year)
        _registry()
            .holder(yearGameProvider)
            .open(session() && session()->title ? session()->title->year : std::nullopt);
}

void PlayerTogether::_leaveStep(EndStepKind step)
{
    reg::Registry& r = _registry();
    if (step == EndStepKind::rating &&
        r.holder(sessionRatingProvider).state().stage != GameStage::idle)
        r.holder(sessionRatingProvider).dismiss();
    else if (step == EndStepKind::year &&
             r.holder(yearGameProvider).state().stage != GameStage::idle)
        r.holder(yearGameProvider).dismiss();
}

namespace {
std::optional<EndStepKind> stepNamed(const QString& name)
{
    for (EndStepKind k : {EndStepKind::rating, EndStepKind::predictions, EndStepKind::year})
        if (endStepName(k) == name)
            return k;
    return std::nullopt;
}
} // namespace

void PlayerTogether::enterStep(const QString& step)
{
    if (const auto k = stepNamed(step); k && !m_disposed && m_sync)
        _enterStep(*k);
}

void PlayerTogether::leaveStep(const QString& step)
{
    if (const auto k = stepNamed(step); k && !m_disposed && m_sync)
        _leaveStep(*k);
}

EndPhase PlayerTogether::phase(EndStepKind step) const
{
    reg::Registry& r = _registry();
    switch (step) {
    case EndStepKind::rating:
        return gamePhase(r.holder(sessionRatingProvider).state().stage);
    case EndStepKind::predictions:
        return predictionsPhase(r.holder(predictionsProvider).state().view, m_myId);
    case EndStepKind::year:
        break;
    }
    return gamePhase(r.holder(yearGameProvider).state().stage);
}

QString PlayerTogether::phaseOf(const QString& step) const
{
    const auto k = stepNamed(step);
    return k ? endPhaseName(phase(*k)) : endPhaseName(EndPhase::resolved);
}

void PlayerTogether::finishEndFlow(bool forEveryone)
{
    if (m_disposed || m_wrappedUp)
        return;
    m_finished = true;
    m_stepTimer.cancel();
    if (forEveryone && !m_endSteps.isEmpty())
        _leaveStep(m_endSteps.value(m_stepIndex));
    syncLog(QStringLiteral("end-flow-done"), Json{{"for_everyone", forEveryone}});
    if (forEveryone && m_sync)
        detach(
            [](reg::Registry* r) -> QCoro::Task<void> {
                co_await r->holder(togetherProvider).finale(QStringLiteral("done"));
            }(&_registry()),
            kEndTag);
    wrapUp(std::nullopt);
}

void PlayerTogether::wrapUp(std::optional<QString> byName)
{
    if (m_wrappedUp || m_disposed)
        return;
    if (m_sync && session()) {
        const models::TogetherSession& s = *session();
        QStringList partners;
        for (const models::UserRef& u : othersJoined(s, m_myId))
            partners << u.name();
        const FileSnapshot* file = m_screen->m_job ? &m_screen->m_job->file : nullptr;
        QString name = s.title ? s.title->name : QString();
        if (name.isEmpty())
            name = m_screen->titleText();
        _registry()
            .holder(finishedNightProvider)
            .wrapped(
                FinishedNight::of(file ? file->durationS : std::nullopt, partners,
                                  s.title ? s.title->poster : std::nullopt, name,
                                  QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs()),
                                  s.title ? s.title->year : std::nullopt));
    }
    m_stepTimer.cancel();
    m_wrappedUp = true;
    m_wrappedBy = std::move(byName);
    m_endFlowOpen = false;
    _changed();
    QPointer<PlayerTogether> self(this);
    m_wrapTimer = Timer::singleShot(kWrapMs, [self] {
        if (!self || self->m_disposed || self->m_screen->m_leaving)
            return;
        self->m_screen->leave();
    });
}

QString PlayerTogether::wrapTitle() const
{
    return m_wrappedBy ? *m_wrappedBy + QStringLiteral(" wrapped up the end cards")
                       : QStringLiteral("That's a wrap");
}

QString PlayerTogether::wrapText() const
{
    return m_wrappedBy ? QString() : QStringLiteral("Thanks for watching together");
}

QStringList PlayerTogether::endStepNames() const
{
    QStringList out;
    for (EndStepKind k : m_endSteps)
        out << endStepName(k);
    return out;
}

} // namespace ombla
