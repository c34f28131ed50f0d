/*
 * Keeps at most one control vote on show, fed by live "vote" events and by the user's own answer.
 * Both go through show(), which replaces the vote in the state and re-arms a single timer that
 * takes it down again. The hint for host-only commands lives in the same state but is independent
 * of the vote. State changes start from a copy of the current state, so updating one part leaves
 * the other alone.
 */
#include "services/together/group_control.h"

#include "account/service_inputs.h"
#include "api/models/group_words.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "services/live_channel.h"
#include "services/together/together_controller.h"
#include "services/together/together_inputs.h"

#include <QPointer>

#include <algorithm>

namespace ombla {

using models::ControlVote;

GroupControlState GroupControlController::build(reg::Ref& ref)
{
    // The callbacks hold a guarded pointer, so one that runs after the controller is destroyed
    // finds null and does nothing.
    QPointer<GroupControlController> self(this);
    m_liveSub = listenLiveEvents(ref, this, &GroupControlController::onLiveEvent);
    ref.onDispose([self]() {
        if (!self)
            return;
        self->m_liveSub.reset();
        self->m_voteTimer.cancel();
    });
    return {};
}

qint64 GroupControlController::serverNow()
{
    // Without a clock the time is 0, which makes the remaining time of a vote look long; show()
    // then caps it at kMaxShowMs.
    const auto now = ref().read(togetherServerNowProvider);
    return now ? now() : 0;
}

void GroupControlController::onLiveEvent(const LiveEvent& event)
{
    if (event.type != u"vote")
        return;
    const ControlVote vote = ControlVote::fromJson(event.data);
    // The id ties later copies, the closing and the timer to a vote, so one without an id cannot
    // be followed.
    if (vote.id.isEmpty())
        return;
    const auto current = ref().read(togetherProvider).session;
    // Dropped only when both ids are known and differ. A vote that names no session, or that
    // arrives while none is held, goes on to show().
    if (vote.sessionId && current && current->id != *vote.sessionId)
        return;
    show(vote);
}

void GroupControlController::show(const ControlVote& vote)
{
    // A closed vote is accepted only as the end of the one on show; otherwise the result of a vote
    // the user never saw would pop up.
    if (vote.closed() && (!state().vote || state().vote->id != vote.id))
        return;
    GroupControlState next = state();
    next.vote = _keepMyAnswer(vote);
    setState(std::move(next));
    m_voteTimer.cancel();
    // A closed vote stays 1.4 s. An open one stays until its expiry by the server's clock:
    // expiresMs 100,000 at server time 70,000 gives 30,000 ms, a past expiry gives 0, and 90,000
    // ms left is cut to 60,000.
    const qint64 wait = vote.closed()
                            ? kClosedShowMs
                            : std::clamp<qint64>(vote.expiresMs - serverNow(), 0, kMaxShowMs);
    QPointer<GroupControlController> self(this);
    // The id is compared again when the timer fires, so the timer of one vote cannot take down
    // another.
    const QString id = vote.id;
    m_voteTimer = Timer::singleShot(wait, [self, id]() {
        if (self && self->state().vote && self->state().vote->id == id)
            self->clear();
    });
}

ControlVote GroupControlController::_keepMyAnswer(const ControlVote& vote)
{
    // A copy of the open vote that was sent before the server counted the
    // user's answer would bring the buttons back after voting: the answer
    // stays in every copy until one from the server lists it.
    const std::optional<qint64> me = ref().read(togetherUserIdProvider);
    const std::optional<ControlVote>& shown = state().vote;
    if (!me || !shown || shown->id != vote.id || vote.closed() || vote.voted(*me) ||
        !shown->voted(*me))
        return vote;
    // For user 7 with yes [7] on show, an incoming copy with yes [4] becomes [4, 7]; the other
    // answers come from the new copy.
    QList<qint64> yesIds = vote.yes;
    QList<qint64> noIds = vote.no;
    (shown->yes.contains(*me) ? yesIds : noIds).push_back(*me);
    return vote.copyWith(yesIds, noIds);
}

void GroupControlController::clear()
{
    m_voteTimer.cancel();
    // Returning here avoids a state change when nothing is on show.
    if (!state().vote)
        return;
    GroupControlState next = state();
    next.vote.reset();
    setState(std::move(next));
}

QCoro::Task<void> GroupControlController::answer(bool yes)
{
    const std::optional<qint64> me = ref().read(togetherUserIdProvider);
    const auto session = ref().read(togetherProvider).session;
    if (!state().vote || !me || !session)
        co_return;
    const ControlVote vote = *state().vote;
    // One answer per vote: after the first, the shown copy already lists the user, so a second
    // press ends here.
    if (vote.closed() || vote.voted(*me))
        co_return;
    QList<qint64> yesIds = vote.yes;
    QList<qint64> noIds = vote.no;
    (yes ? yesIds : noIds).push_back(*me);
    // Counted on screen before the request goes out, which also blocks a second press while the
    // server is being asked.
    show(vote.copyWith(yesIds, noIds));

    QPointer<GroupControlController> self(this);
    auto api = ref().read(serviceApiProvider);
    try {
        const std::optional<ControlVote> answered =
            co_await api->togetherVote(session->id, vote.id, yes);
        // During the wait the vote may have expired or been replaced. The server's copy is shown
        // only if the same vote is still up.
        if (answered && self && self->mounted() && self->state().vote &&
            self->state().vote->id == vote.id)
            self->show(*answered);
    } catch (const ApiException&) {
        // The optimistic count stays until the next update or the expiry.
    }
}

void GroupControlController::hostOnly(const QString& action)
{
    const auto session = ref().read(togetherProvider).session;
    const QString host = session ? session->host.name() : QStringLiteral("the host");
    GroupControlState next = state();
    next.hint = askHostLabel(host, action);
    // The label may equal the previous one; the raised number still makes the state differ.
    next.hintSeq += 1;
    setState(std::move(next));
}

QString askHostLabel(const QString& hostName, const QString& action)
{
    static const QHash<QString, QString> verbs{
        {QStringLiteral("pause"), QStringLiteral("pause")},
        {QStringLiteral("stall"), QStringLiteral("pause")},
        {QStringLiteral("play"), QStringLiteral("press play")},
        {QStringLiteral("seek"), QStringLiteral("skip")},
        {QStringLiteral("rewind"), QStringLiteral("rewind")},
        {QStringLiteral("switch"), QStringLiteral("switch")},
        {QStringLiteral("next"), QStringLiteral("go to the next episode")},
    };
    // "seek" for Ana gives "Ask Ana to skip"; an action missing from the table, such as "shuffle",
    // gives "Ask Ana to shuffle".
    return QStringLiteral("Ask ") + hostName + QStringLiteral(" to ") + verbs.value(action, action);
}

QString partnerNames(const QList<models::UserRef>& users)
{
    QStringList names;
    for (const models::UserRef& u : users)
        names << u.name();
    return models::groupNames(names);
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<GroupControlController> groupControlProvider("groupControlProvider");

} // namespace ombla

#include "moc_group_control.cpp"
