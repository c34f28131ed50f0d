// What the together overlay reads of a session player, and the checks that
// keep the player's keys and control bar out of the way.
#include "ui/player/player_together.h"

#include "services/feature_flags.h"
#include "services/solo_reactions.h"
#include "services/together/group_control.h"
#include "services/together/session_requests.h"
#include "services/together/together_controller.h"
#include "services/together/together_prefs.h"
#include "streaming/together_streaming.h"
#include "ui/player/player_screen_state.h"

namespace ombla {

namespace {
const QString kViewTag = QStringLiteral("player-together");

// Announces the finale, then opens the end flow on this side whether or not the announcement got
// through. Each wait may see the player close, so self is tested again after each one.
QCoro::Task<void> creditsTogether(QPointer<PlayerTogether> self, reg::Registry* registry,
                                  double positionS)
{
    const bool sent =
        co_await registry->holder(togetherProvider).finale(QStringLiteral("credits"), positionS);
    // Sync is tested as well as the object: if the session was left during the wait, there is no
    // end to show together.
    if (!self || !self->sync())
        co_return;
    // Nobody heard of the end: at least the room stops together.
    if (!sent && self->session() && self->session()->playing)
        co_await self->sync()->togglePlay();
    // The toggle above may have suspended too, so the earlier check of self no longer holds.
    if (self)
        self->openEndFlow(QStringLiteral("credits"));
}
} // namespace

std::optional<qint64> PlayerTogether::countdownTarget() const
{
    // The ombla:: prefix is needed: inside the class the member of the same name hides the free
    // function.
    return session() ? ombla::countdownTarget(*session(), _serverNow()) : std::nullopt;
}

// The flag in the pair tells the two kinds of pause apart: pausedText() words true as catching up
// and false as a plain pause.
std::optional<std::pair<models::UserRef, bool>> PlayerTogether::pausedByNow() const
{
    return session() ? pausedBy(*session(), m_myId) : std::nullopt;
}

QString PlayerTogether::countdownLabelText() const
{
    return session() ? countdownLabel(*session(), m_myId) : QString();
}

bool PlayerTogether::cardShowing() const
{
    return m_sync && (m_endFlowOpen || m_wrappedUp || (session() && session()->intermission));
}

bool PlayerTogether::typing() const
{
    return m_typing;
}

void PlayerTogether::setTyping(bool on)
{
    if (m_typing == on)
        return;
    m_typing = on;
    _changed();
}

// While someone writes or a card is up, the player's actions have to stay off, or keys meant for
// the text or card would also drive the film.
bool PlayerTogether::canAct() const
{
    return !m_chatOpen && !m_drawerOpen && !typing() && !cardShowing();
}

bool PlayerTogether::sessionBlocksSkip() const
{
    if (!m_sync)
        return false;
    // These states hold even if the status still reads playing, so they are tested first.
    if (m_endFlowOpen || m_wrappedUp || m_movingTo || m_seasonEnded)
        return true;
    // A sync without a session is taken as ended and so blocks. Only playing and paused let a skip
    // through.
    const auto status = session() ? session()->status : models::SessionStatus::ended;
    return status != models::SessionStatus::playing && status != models::SessionStatus::paused;
}

// The result tells whether the session dealt with the skip, not whether anything moved. False
// leaves it to the caller; true is also returned when only the host may seek or when no next
// episode is known.
bool PlayerTogether::skipCredits()
{
    if (!m_sync || !m_screen->m_job)
        return false;
    if (hostOnly(QStringLiteral("seek")))
        return true;
    if (m_screen->m_job->file.isEpisode()) {
        if (m_togetherNext) {
            // The place is saved before the move to the next episode is requested, while the
            // current file is still the one loaded.
            m_screen->save(true, true);
            // The session's episode is preferred, with the loaded file's as a fallback. If neither
            // is known, no move is sent.
            const std::optional<qint64> from =
                session()->episodeId ? session()->episodeId : m_screen->m_job->file.episodeId;
            if (from)
                detach(_registry().holder(togetherProvider).next(m_togetherNext->id, *from),
                       kViewTag);
        }
        return true;
    }
    detach(creditsTogether(this, &_registry(), m_screen->positionS()), kViewTag);
    return true;
}

QVariant PlayerTogether::sessionValue() const
{
    return session() ? QVariant::fromValue(*session()) : QVariant();
}

QVariantList PlayerTogether::othersJoinedValue() const
{
    QVariantList out;
    if (session())
        for (const models::UserRef& u : othersJoined(*session(), m_myId))
            out << QVariant::fromValue(u);
    return out;
}

// Three conditions must agree: a sync, the feature flag, and a preference other than hidden.
// seatsAlways() and seatList() build on this.
bool PlayerTogether::seatsShown() const
{
    return m_sync && _registry().read(featureFlagsProvider).seats() &&
           _registry().holder(togetherPrefsProvider).state().seats != SeatsMode::hidden;
}

bool PlayerTogether::reactionsVisible() const
{
    if (inSession())
        return true;
    // Outside a session the solo setting decides. m_registry is tested before the read because the
    // provider cannot be asked without it.
    return !m_disposed && m_screen->m_registry && _registry().read(soloReactionsOnProvider);
}

bool PlayerTogether::seatsAlways() const
{
    return seatsShown() &&
           _registry().holder(togetherPrefsProvider).state().seats == SeatsMode::always;
}

QVariantList PlayerTogether::seatList() const
{
    QVariantList out;
    if (!session() || !seatsShown())
        return out;
    for (const SeatInfo& seat : seatsFor(*session()))
        if (!seat.pending || seat.gone)
            out << QVariant::fromValue(seat);
    return out;
}

QVariantList PlayerTogether::floatsValue() const
{
    QVariantList out;
    for (const FloatingReaction& f : m_floatModel.reactions())
        out << QVariantMap{{QStringLiteral("emoji"), f.emoji},
                           {QStringLiteral("name"), f.user.name()},
                           {QStringLiteral("caption"), f.caption},
                           {QStringLiteral("key"), f.key}};
    return out;
}

QVariantList PlayerTogether::bigsValue() const
{
    QVariantList out;
    for (const models::BigReaction& b : m_big.taken())
        out << QVariantMap{{QStringLiteral("kind"), b.kindWire()},
                           {QStringLiteral("emoji"), models::emoji(b.kind)},
                           {QStringLiteral("name"), b.user.name()},
                           {QStringLiteral("atMs"), double(b.atMs)}};
    return out;
}

bool PlayerTogether::startSequence() const
{
    // The first test also covers the session: countdownTarget() has a value only when there is
    // one, so the dereferences after it rely on this order.
    return countdownTarget() && session()->lastAction && session()->lastAction->action == u"start";
}

bool PlayerTogether::rewindSwirl() const
{
    return countdownTarget() && session()->lastAction && session()->lastAction->action == u"rewind";
}

QString PlayerTogether::themeName() const
{
    return session() ? session()->theme().value_or(QString()) : QString();
}

// Zero stands for no curtain, and is also returned when the session has no theme, even if a time
// is set.
double PlayerTogether::curtainAtMs() const
{
    return m_sync && session() && session()->theme() && m_curtainAt ? double(*m_curtainAt) : 0;
}

void PlayerTogether::curtainDone(double at)
{
    // Only the curtain that is still current may be cleared. If m_curtainAt has moved on to 9000,
    // a late call with 5000 is ignored.
    if (m_curtainAt && double(*m_curtainAt) == at) {
        m_curtainAt.reset();
        ++m_revision;
        Q_EMIT changed();
    }
}

bool PlayerTogether::waitShows() const
{
    return !countdownTarget() && session() &&
           bufferingWaitShows(&*session(), _serverNow(), m_myId.value_or(0));
}

// The order sets priority: a countdown hides everything, then a buffering wait, then who paused.
// User 42 catching up gives "paused-42-true", so the key changes with either the person or the
// reason.
QString PlayerTogether::pausedKey() const
{
    if (countdownTarget())
        return {};
    if (waitShows())
        return QStringLiteral("paused-buffering");
    const auto by = pausedByNow();
    if (!by)
        return {};
    return QStringLiteral("paused-%1-%2")
        .arg(by->first.id)
        .arg(by->second ? QStringLiteral("true") : QStringLiteral("false"));
}

// Empty in a countdown and in a buffering wait, so the buffering key comes without a text from
// here.
QString PlayerTogether::pausedText() const
{
    if (pausedKey().isEmpty() || waitShows())
        return {};
    const auto by = pausedByNow();
    return by->first.name() +
           (by->second ? QStringLiteral(" is catching up") : QStringLiteral(" paused"));
}

void PlayerTogether::resync()
{
    if (m_sync)
        detach(m_sync->resync(), kViewTag);
}

void PlayerTogether::imBack()
{
    if (m_sync)
        detach(_registry().holder(togetherProvider).back(), kViewTag);
}

QVariant PlayerTogether::incomingRequest() const
{
    if (!requestWaiting())
        return {};
    return QVariant::fromValue(*_registry().holder(sessionRequestsProvider).state().incoming);
}

QVariant PlayerTogether::vote() const
{
    // A request waiting for this user goes first; the vote is withheld until it is no longer
    // waiting.
    if (!m_sync || requestWaiting())
        return {};
    const auto& v = _registry().holder(groupControlProvider).state().vote;
    return v ? QVariant::fromValue(*v) : QVariant();
}

QVariant PlayerTogether::intermissionValue() const
{
    return session() && session()->intermission ? QVariant::fromValue(*session()->intermission)
                                                : QVariant();
}

QVariant PlayerTogether::movingToValue() const
{
    return m_movingTo ? QVariant::fromValue(*m_movingTo) : QVariant();
}

} // namespace ombla
