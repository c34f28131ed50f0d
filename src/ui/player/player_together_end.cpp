// The end cards of a film watched together: when they open, their steps
// and time limits, finishing alone or for everyone, and the wrap-up.
#include "ui/player/player_together.h"

#include "core/mono_clock.h"
#include "services/feature_flags.h"
#include "growth/finished_night.h"
#include "services/together/session_games.h"
#include "services/together/together_controller.h"
#include "ui/player/player_screen_state.h"

#include <QDateTime>

namespace ombla {

namespace {
// Runs the closing cards of a film watched in a session, from the decision to open them to leaving
// the player. openEndFlow pauses playback and may wait briefly for the predictions reveal;
// _continueEndFlow then picks the steps and hands them to an EndFlow, which calls back through
// hooks to read phases, enter and leave steps, and finish. Finishing leads to wrapUp, which
// records the night and leaves the screen after a short delay. The flags m_endFlowOpening,
// m_endFlowOpen and m_wrappedUp carry the stage between these calls and turn away repeated or late
// ones.
const QString kEndTag = QStringLiteral("player-together");
} // namespace

// ---- the end cards -------------------------------------------------------

void PlayerTogether::openEndFlow(const QString& why)
{
    // Episodes are turned away here, as is a session whose finale is already "done", so cards
    // closed for everyone do not come back.
    if (m_endFlowOpen || m_endFlowOpening || m_wrappedUp || !m_sync || !session() ||
        !m_screen->m_job || m_screen->m_job->file.isEpisode() ||
        session()->finale() == QStringLiteral("done"))
        return;
    // Covers the gap before the cards show: a second call during the reveal wait stops at the
    // guard above instead of starting another run.
    m_endFlowOpening = true;
    syncLog(QStringLiteral("end-flow"), Json{{"why", why.toStdString()}});
    if (m_screen->m_playback)
        detach(m_screen->m_playback->pause(), kEndTag);
    // The timer and the reveal both carry this number, so a callback left from an earlier opening
    // no longer matches and is ignored.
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
        // With predictions off there is nothing to wait for, so the cards open within this same
        // call.
        _continueEndFlow(generation);
    }
}

// Static with a QPointer because the player may be destroyed while the reveal is awaited; self is
// tested again before it is used afterwards.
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
    // Whichever of the timer and the reveal arrives first opens the cards. A reveal done after 400
    // ms gets here and cancels the timer; one that takes 3 s finds the timer already opened them
    // at 1.5 s, with m_endFlowOpening cleared, and returns.
    if (generation != m_endFlowGeneration || !m_endFlowOpening || m_endFlowOpen)
        return;
    m_revealTimer.cancel();
    if (m_disposed || !m_sync || !session())
        return;
    reg::Registry& r = _registry();
    // The predictions step needs the feature flag and at least one item in the view, which is read
    // after the reveal or its timeout.
    const bool predictions = r.read(featureFlagsProvider).predictions() &&
                             !r.holder(predictionsProvider).state().view.items.isEmpty();
    const std::optional<qint64> year = session()->title ? session()->title->year : std::nullopt;
    const bool yearOn = r.holder(yearGameProvider).enabledFor(year);
    const QList<EndStepKind> steps = endSteps(predictions, yearOn);
    // The first step's game is opened before changed() is emitted, so the overlay does not read a
    // step that has yet to begin. first() requires a non-empty list.
    _enterStep(steps.first());
    m_endFlowOpening = false;
    m_endFlowOpen = true;
    m_endSteps = steps;
    // The step machine asks this object for phases and tells it when a step
    // begins or ends and when the run finishes; once the cards are gone
    // (wrapped up, the session left) its calls change nothing here.
    QPointer<PlayerTogether> self(this);
    // Evaluated at the time of each hook call, not here; the null test on self must stay first
    // because the other two read through it.
    const auto live = [self] { return self && !self->m_disposed && !self->m_wrappedUp; };
    EndFlowHooks hooks;
    // Not gated by live: phases can still be read after the wrap-up, and a destroyed player
    // reports resolved, leaving nothing to wait for.
    hooks.phaseOf = [self](EndStepKind k) { return self ? self->phase(k) : EndPhase::resolved; };
    hooks.onEnter = [self, live](EndStepKind k) {
        if (live())
            self->_enterStep(k);
    };
    hooks.onLeave = [self, live](EndStepKind k) {
        if (live())
            self->_leaveStep(k);
    };
    hooks.onFinish = [self, live](bool forEveryone) {
        if (live())
            self->_finishEndFlow(forEveryone);
    };
    m_flow = std::make_unique<EndFlow>(steps, std::move(hooks),
                                       EndFlowLimits{kInputMs, kWaitingMs, kResolvedMs});
    m_trayOpen = false;
    // Without this, a pending tray timeout could still fire over the open cards.
    m_trayTimer.cancel();
    m_soundsOpen = false;
    _changed();
    closeChat();
}

// Opens the game behind a step. Predictions have no branch, since their reveal was already
// requested in openEndFlow. The view can call this again through enterStep for a step already
// entered.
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

// Dismisses the step's game unless it is already idle; predictions have nothing to dismiss.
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
// Matches against endStepName instead of repeating the strings, so both directions stay in
// agreement. An unknown name gives nullopt, which enterStep ignores. A new step kind must be added
// to this list.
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

void PlayerTogether::guessYear(int year)
{
    if (!m_disposed && m_sync)
        detach(_registry().holder(yearGameProvider).submit(year), kEndTag);
}

// Translates each game's own state into the phase the step machine asks for. Predictions also
// depend on m_myId, because their phase is judged for this player. Year breaks out to the final
// return, so that every path returns a value.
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

void PlayerTogether::_finishEndFlow(bool forEveryone)
{
    if (m_disposed || m_wrappedUp)
        return;
    syncLog(QStringLiteral("end-flow-done"), Json{{"for_everyone", forEveryone}});
    // The registry is passed as a parameter, not captured: the temporary lambda is destroyed at
    // the end of this statement while the coroutine may still be suspended, but parameters live in
    // the coroutine's frame.
    if (forEveryone && m_sync)
        detach(
            [](reg::Registry* r) -> QCoro::Task<void> {
                co_await r->holder(togetherProvider).finale(QStringLiteral("done"));
            }(&_registry()),
            kEndTag);
    // No name means the cards were closed from this player, not by someone else.
    wrapUp(std::nullopt);
}

void PlayerTogether::wrapUp(std::optional<QString> byName)
{
    if (m_wrappedUp || m_disposed)
        return;
    // The night is recorded while the session is still there to read partners and title from;
    // without a session the wrap-up goes ahead unrecorded.
    if (m_sync && session()) {
        const models::TogetherSession& s = *session();
        QStringList partners;
        for (const models::UserRef& u : othersJoined(s, m_myId))
            partners << u.name();
        // Null when the screen has no job; the duration is then passed on as unknown.
        const FileSnapshot* file = m_screen->m_job ? &m_screen->m_job->file : nullptr;
        QString name = s.title ? s.title->name : QString();
        // A session without a title, or with an unnamed one, falls back to the screen's own title
        // text.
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
    // Set before close() so that any hook it triggers is refused by the live check and cannot
    // finish the run a second time.
    m_wrappedUp = true;
    m_wrappedBy = std::move(byName);
    m_endFlowOpen = false;
    if (m_flow)
        m_flow->close();
    _changed();
    QPointer<PlayerTogether> self(this);
    // The wrapped-up state stays on screen for 1.8 s before the player leaves; if the screen is
    // already leaving by then, leave() is not called again.
    m_wrapTimer = Timer::singleShot(kWrapMs, [self] {
        if (!self || self->m_disposed || self->m_screen->m_leaving)
            return;
        self->m_screen->leave();
    });
}

QVariant PlayerTogether::creditsLabel() const
{
    // An episode whose next one is known moves everyone on from the credits.
    if (m_sync && m_togetherNext && m_screen->m_job && m_screen->m_job->file.isEpisode())
        return QStringLiteral("Next episode together");
    // An invalid value keeps the button's usual words; this covers films and an episode whose next
    // one is not known yet.
    return {};
}

} // namespace ombla
