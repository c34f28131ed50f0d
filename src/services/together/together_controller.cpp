/*
 * Keeps the one TogetherState for watching together and moves it along with answers from the
 * server, live events and a periodic heartbeat. Session snapshots from calls and events meet in
 * applySession, which drops older ones by sequence number and decides from the user's own
 * participant entry whether a session is current, an invitation or neither. Nearly every change is
 * stored through set, which also starts and stops the heartbeat timer as the session id changes.
 * Calls are coroutines that may outlast the controller, so they copy the session id first and
 * check self and mounted() after waiting.
 */
#include "services/together/together_controller.h"

#include "account/service_inputs.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/mono_clock.h"
#include "services/live_channel.h"
#include "services/together/group_control.h"
#include "services/together/together_inputs.h"
#include "state/notifications_entry.h"

#include <QGuiApplication>
#include <QPointer>

namespace ombla {

using models::ParticipantState;
using models::SessionStatus;
using models::TogetherSession;

const QString TogetherController::kSessionEnded = QStringLiteral("Session ended");

std::function<bool()> TogetherController::isForeground = []() {
    // Without a QGuiApplication the app counts as being in the foreground, so maybeNotify shows
    // nothing.
    return !qGuiApp || QGuiApplication::applicationState() == Qt::ApplicationActive;
};

// Works on a copy and leaves this state as it is; notice, invite and the two counters carry over,
// so callers add a notice afterwards and pass the result to set.
TogetherState TogetherState::withoutSession() const
{
    TogetherState next = *this;
    next.session.reset();
    next.finaleDoneBy.reset();
    return next;
}

TogetherState TogetherState::withoutInvite() const
{
    TogetherState next = *this;
    next.invite.reset();
    return next;
}

namespace {

const QString kTogetherTag = QStringLiteral("together");

bool holdsSession(const std::optional<TogetherSession>& held, const QString& id)
{
    return held && held->id == id;
}

} // namespace

// Returns an empty state, so the session and invitation of the previous channel are gone until an
// event or refreshCurrent brings them back.
TogetherState TogetherController::build(reg::Ref& ref)
{
    // A new live channel means a new sign-in or server: start afresh, also
    // with heartbeats allowed again.
    m_heartbeatTimer.cancel();
    m_heartbeatBusy = false;
    m_heartbeatUnsupported = false;
    QPointer<TogetherController> self(this);
    m_liveSub = listenLiveEvents(ref, this, &TogetherController::onLiveEvent);
    // The QPointer guards against a dispose that runs after the controller is destroyed. Resetting
    // the subscription and the timer stops events and beats from reaching a disposed entry.
    ref.onDispose([self]() {
        if (!self)
            return;
        self->m_liveSub.reset();
        self->m_heartbeatTimer.cancel();
    });
    return {};
}

std::shared_ptr<OmblaApi> TogetherController::api()
{
    return ref().read(serviceApiProvider);
}

std::optional<qint64> TogetherController::me()
{
    return ref().read(togetherUserIdProvider);
}

void TogetherController::syncClock(bool force)
{
    if (auto clock = ref().read(clockSyncProvider))
        detach(clock->sync(force), kTogetherTag);
}

// The old id has to be read before setState replaces it. On the first call there may be no state
// yet, which counts as no session. The timer is then touched only if the id differs: going from
// session A to A with new members keeps the beat, A to B restarts it, and A to none only cancels
// it.
void TogetherController::set(TogetherState next)
{
    const std::optional<QString> before = hasState() ? state().sessionId() : std::nullopt;
    setState(std::move(next));
    const std::optional<QString> after = state().sessionId();
    if (after == before)
        return;
    // Only a new session id restarts the heartbeat: snapshots of the same
    // session arrive every few seconds and must not push it back.
    m_heartbeatTimer.cancel();
    if (after) {
        ++m_heartbeatStarts;
        QPointer<TogetherController> self(this);
        m_heartbeatTimer = Timer::periodic(kHeartbeatMs, [self]() {
            if (self)
                detach(self->heartbeat(), kTogetherTag);
        });
    }
}

// ---- the reducer ---------------------------------------------------------------

void TogetherController::applySession(const TogetherSession& s)
{
    // Answers and live events can overtake each other. After seq 7 of a session, a late 6 is
    // dropped, while another 7 is applied again, which is harmless because it leads to the same
    // place.
    const auto last = m_lastSeq.constFind(s.id);
    if (last != m_lastSeq.constEnd() && s.seq < *last)
        return;
    m_lastSeq.insert(s.id, s.seq);

    const std::optional<qint64> myId = me();
    // None when no user id is known or the user is not listed. Such a snapshot falls through to
    // the last branches, which remove the session if it was current or invited.
    const std::optional<models::Participant> mine =
        myId ? s.participant(*myId) : std::optional<models::Participant>();
    const bool isCurrent = holdsSession(state().session, s.id);
    const bool isInvite = holdsSession(state().invite, s.id);
    TogetherState next = state();

    if (s.status == SessionStatus::ended) {
        // Only the end of the current session raises a notice; an invitation that ended just
        // disappears.
        if (isCurrent) {
            next = next.withoutSession();
            next.notice = kSessionEnded;
        }
        if (isInvite)
            next = next.withoutInvite();
        set(std::move(next));
        return;
    }
    const ParticipantState my = mine ? mine->state : ParticipantState::declined;
    if (mine && my == ParticipantState::joined) {
        // Joining an invited session makes it current here, and the isInvite check at the end then
        // clears the invitation of the same id.
        next.session = s;
    } else if (mine && my == ParticipantState::invited) {
        // The same session can't be both current and an invitation, so being invited again takes
        // it out of the current place. The early return below keeps the final isInvite check from
        // wiping the invitation just stored.
        if (isCurrent)
            next = next.withoutSession();
        next.invite = s;
        maybeNotify(s);
        set(std::move(next));
        return;
    } else if (mine && my == ParticipantState::left && mine->dropped && isCurrent) {
        syncLog(QStringLiteral("presence"),
                Json{{"me", "dropped"}, {"session", s.id.toStdString()}});
        // Being dropped by the server differs from leaving: the session stays current, so the
        // heartbeat keeps its id and timer. A participant who left without the dropped mark goes
        // to the next branch and loses the session.
        next.session = s;
        QPointer<TogetherController> self(this);
        // The beat is deferred because this snapshot may itself be the answer to a heartbeat.
        // m_heartbeatBusy is still set then, and a direct call would return without sending
        // anything.
        m_rejoinBeat = Timer::singleShot(0, [self]() {
            if (self)
                detach(self->heartbeat(), kTogetherTag);
        });
        set(std::move(next));
        return;
    } else if (isCurrent) {
        next = next.withoutSession();
    }
    if (isInvite)
        next = next.withoutInvite();
    set(std::move(next));
}

void TogetherController::maybeNotify(const TogetherSession& s)
{
    if (m_notified.contains(s.id))
        return;
    // Marked before the foreground check, so an invitation first seen with the app in front never
    // notifies later, however many snapshots of it follow.
    m_notified.insert(s.id);
    if (isForeground())
        return;
    const auto notifications = ref().read(notificationsProvider);
    if (!notifications)
        return;
    const QString host =
        s.host.displayName.isEmpty() ? QStringLiteral("Someone") : s.host.displayName;
    detach(notifications->show(host + QStringLiteral(" wants to watch together"),
                               s.displayName() + QStringLiteral(" · open Ombla to join")),
           kTogetherTag);
}

// ---- calls ---------------------------------------------------------------------

QCoro::Task<std::optional<TogetherSession>> TogetherController::_do(SessionCall call)
{
    QPointer<TogetherController> self(this);
    // The local shared pointer keeps the client alive while the call is awaited.
    auto client = api();
    try {
        TogetherSession s = co_await call(*client);
        if (self && self->mounted())
            self->applySession(s);
        co_return s;
    } catch (const ApiException& e) {
        if (e.status() == 404) {
            if (self && self->mounted()) {
                TogetherState next = self->state().withoutSession().withoutInvite();
                next.notice = kSessionEnded;
                self->set(std::move(next));
            }
            co_return std::nullopt;
        }
        if (e.status() == 429)
            co_return std::nullopt;
        throw;
    }
}

QCoro::Task<std::optional<TogetherSession>>
TogetherController::create(qint64 titleId, std::optional<qint64> circleId,
                           std::optional<qint64> episodeId, QList<qint64> inviteUserIds)
{
    QPointer<TogetherController> self(this);
    auto s = co_await _do(
        [=](OmblaApi& a) { return a.togetherCreate(circleId, episodeId, inviteUserIds, titleId); });
    if (self && self->mounted())
        self->syncClock(false);
    co_return s;
}

QCoro::Task<std::optional<TogetherSession>> TogetherController::join(QString sessionId)
{
    QPointer<TogetherController> self(this);
    auto s = co_await _do([sessionId](OmblaApi& a) { return a.togetherJoin(sessionId); });
    if (self && self->mounted())
        self->syncClock(false);
    co_return s;
}

QCoro::Task<void> TogetherController::setReady(bool hasFile, bool ready)
{
    if (!state().session)
        co_return;
    // Copied because the state may change during the call; the lambda must not reach back into it.
    const QString id = state().session->id;
    co_await _do([=](OmblaApi& a) { return a.togetherReady(id, hasFile, ready); });
}

QCoro::Task<void> TogetherController::control(QString action, double positionS)
{
    if (!state().session)
        co_return;
    const QString id = state().session->id;
    QPointer<TogetherController> self(this);
    try {
        co_await _do([=](OmblaApi& a) { return a.togetherControl(id, action, positionS); });
    } catch (const ControlVoted& voted) {
        if (self && self->mounted())
            self->ref().holder(groupControlProvider).show(voted.vote());
    } catch (const ApiException& e) {
        if (e.status() == 403 && e.code() == u"host_only" && self && self->mounted())
            self->ref().holder(groupControlProvider).hostOnly(action);
    }
}

QCoro::Task<void> TogetherController::reportPosition(double positionS)
{
    if (!state().session)
        co_return;
    auto client = api();
    // A lost report is ignored, and the answer does not pass through the reducer.
    try {
        co_await client->togetherPosition(state().session->id, positionS);
    } catch (...) {
    }
}

QCoro::Task<void> TogetherController::presence(bool away)
{
    if (!state().session)
        co_return;
    auto client = api();
    try {
        co_await client->togetherPresence(state().session->id, away);
    } catch (...) {
    }
}

QCoro::Task<void> TogetherController::heartbeat()
{
    // The timer ticks every 5 s whether or not the last answer came. With one taking 12 s, the
    // ticks in between return here, so beats never pile up.
    if (!state().session || m_heartbeatBusy || m_heartbeatUnsupported)
        co_return;
    m_heartbeatBusy = true;
    const QString id = state().session->id;
    QPointer<TogetherController> self(this);
    auto client = api();
    try {
        TogetherSession s = co_await client->togetherHeartbeat(id);
        if (self && self->mounted())
            self->applySession(s);
    } catch (const ApiException& e) {
        if (self && self->mounted()) {
            // A 404 whose message mentions the endpoint means the server lacks this call, not that
            // the session is gone. Later ticks then return early until build runs again.
            if (e.status() == 404 && e.message().contains(u"endpoint")) {
                self->m_heartbeatUnsupported = true;
            } else if (e.status() == 404) {
                syncLog(QStringLiteral("presence"), Json{{"heartbeat", "session-gone"}});
                // The user may have moved to another session while this beat was under way; only
                // the session it was sent for may be cleared.
                if (holdsSession(self->state().session, id)) {
                    TogetherState next = self->state().withoutSession();
                    next.notice = kSessionEnded;
                    self->set(std::move(next));
                }
            } else if (e.status() == 409 && holdsSession(self->state().session, id)) {
                // A 409 also ends the session locally, but without a notice.
                self->set(self->state().withoutSession());
            }
        }
    } catch (...) {
    }
    // Reached after success and after every failure, since the handlers swallow them all;
    // otherwise one error would block all later beats.
    if (self)
        self->m_heartbeatBusy = false;
}

QCoro::Task<std::optional<TogetherSession>> TogetherController::next(qint64 episodeId,
                                                                     qint64 fromEpisodeId)
{
    if (!state().session)
        co_return std::nullopt;
    const QString id = state().session->id;
    try {
        co_return co_await _do(
            [=](OmblaApi& a) { return a.togetherNext(id, episodeId, fromEpisodeId); });
    } catch (const ApiException&) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> TogetherController::intermission(qint64 minutes)
{
    if (!state().session)
        co_return;
    const QString id = state().session->id;
    try {
        co_await _do([=](OmblaApi& a) { return a.togetherIntermission(id, minutes); });
    } catch (const ApiException&) {
    }
}

QCoro::Task<void> TogetherController::back()
{
    if (!state().session)
        co_return;
    const QString id = state().session->id;
    try {
        co_await _do([=](OmblaApi& a) { return a.togetherBack(id); });
    } catch (const ApiException&) {
    }
}

QCoro::Task<bool> TogetherController::finale(QString action, std::optional<double> positionS)
{
    if (!state().session)
        co_return false;
    const QString id = state().session->id;
    QPointer<TogetherController> self(this);
    auto client = api();
    try {
        TogetherSession s = co_await client->togetherFinale(id, action, positionS);
        if (self && self->mounted())
            self->applySession(s);
        // True means the server accepted the action, even if the controller went away meanwhile
        // and the snapshot was not applied.
        co_return true;
    } catch (const ApiException& e) {
        syncLog(QStringLiteral("finale-failed"),
                Json{{"action", action.toStdString()},
                     {"status", e.status() ? Json(*e.status()) : Json(nullptr)}});
        co_return false;
    }
}

QCoro::Task<void> TogetherController::refreshCurrent()
{
    QPointer<TogetherController> self(this);
    auto client = api();
    try {
        std::optional<TogetherSession> s = co_await client->togetherCurrent();
        if (!self || !self->mounted())
            co_return;
        if (s) {
            self->applySession(*s);
        } else if (self->state().session) {
            TogetherState next = self->state().withoutSession();
            next.notice = kSessionEnded;
            self->set(std::move(next));
        }
    } catch (...) {
    }
}

QCoro::Task<void> TogetherController::leave()
{
    if (!state().session)
        co_return;
    // The id must be copied before the state is cleared. Clearing first stops the heartbeat and
    // frees the views at once, whatever becomes of the call.
    const QString id = state().session->id;
    set(state().withoutSession());
    auto client = api();
    try {
        co_await client->togetherLeave(id);
    } catch (...) {
    }
}

QCoro::Task<void> TogetherController::decline(QString sessionId)
{
    // The invitation goes away before the server answers, and stays away if the call fails.
    if (holdsSession(state().invite, sessionId))
        set(state().withoutInvite());
    try {
        co_await _do([sessionId](OmblaApi& a) { return a.togetherDecline(sessionId); });
    } catch (...) {
    }
}

// ---- live events ---------------------------------------------------------------

void TogetherController::onLiveEvent(const LiveEvent& event)
{
    const Json& data = event.data;
    if (event.type == u"date_started") {
        const Json& session = json::member(data, "session");
        if (session.is_object())
            detach(dateStarted(TogetherSession::fromJson(session)), kTogetherTag);
    } else if (event.type == u"hello") {
        detach(refreshCurrent(), kTogetherTag);
        syncClock(false);
    } else if (event.type == u"together" || event.type == u"invite") {
        if (json::member(data, "id").is_string())
            applySession(TogetherSession::fromJson(data));
    } else if (event.type == u"finale") {
        const Json& sid = json::member(data, "session_id");
        // Finale events of other sessions are ignored, so finaleSeq moves only for the current
        // one.
        if (!state().session || !sid.is_string() ||
            QString::fromStdString(sid.get<std::string>()) != state().session->id)
            return;
        TogetherState next = state();
        next.finaleSeq += 1;
        const Json& action = json::member(data, "action");
        const Json& user = json::member(data, "user");
        // Only a "done" names who closed the end cards; the credits and
        // other steps leave the last name in place.
        if (action.is_string() && action.get<std::string>() == "done" && user.is_object())
            next.finaleDoneBy = models::UserRef::fromJson(user);
        set(std::move(next));
    }
}

QCoro::Task<void> TogetherController::dateStarted(TogetherSession s)
{
    QPointer<TogetherController> self(this);
    // Must come first: it stores the session as current if the user has already joined, or as an
    // invitation that the join below turns into the current session.
    applySession(s);
    const std::optional<qint64> myId = me();
    const std::optional<models::Participant> mine =
        myId ? s.participant(*myId) : std::optional<models::Participant>();
    if (mine && mine->state == ParticipantState::invited) {
        try {
            co_await join(s.id);
        } catch (...) {
            co_return;
        }
        if (!self || !self->mounted())
            co_return;
    }
    // A join that came back empty (ended, or asked to slow down) leaves no
    // current session of this id, so no lobby opens.
    if (holdsSession(self->state().session, s.id)) {
        TogetherState next = self->state();
        // A counter instead of a flag, so that a second start of the same session still changes
        // the state.
        next.dateStartedSeq += 1;
        self->set(std::move(next));
    }
}

// ---- next episode --------------------------------------------------------------

std::optional<models::Episode> nextEpisodeAfter(const models::TitleDetail& title,
                                                qint64 seasonNumber, qint64 episodeNumber)
{
    // Folds season and episode into one number: season 2 episode 5 gives 20005, and special 1
    // gives 9990001, after every season below 999. The order holds while episode numbers stay
    // under 10000.
    const auto key = [](qint64 season, qint64 episode) {
        return (season == 0 ? 999 : season) * 10'000 + episode;
    };
    const qint64 from = key(seasonNumber, episodeNumber);
    std::optional<models::Episode> best;
    qint64 bestKey = 0;
    for (const models::Season& season : title.seasons) {
        for (const models::Episode& e : season.episodes) {
            if (!e.file)
                continue;
            const qint64 k = key(e.seasonNumber, e.episodeNumber);
            // Picks the smallest key above the start, so the lists need no order. After season 1
            // episode 10 (10010), season 2 episode 1 (20001) wins over episode 3 (20003).
            if (k > from && (!best || k < bestKey)) {
                best = e;
                bestKey = k;
            }
        }
    }
    return best;
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<TogetherController> togetherProvider("togetherProvider");

} // namespace ombla

#include "moc_together_controller.cpp"
