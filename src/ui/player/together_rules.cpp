/*
 * Derives what a watch-together screen shows from session snapshots, the user's id and a few
 * flags. The functions are independent, keep no state and change none of their inputs, so they can
 * be called in whatever order suits the caller. Where myId is taken, it serves to tell the user's
 * own actions, presence or predictions from those of others; without it nobody is treated as me.
 */
#include "ui/player/together_rules.h"

#include "core/format.h"

namespace ombla {

using models::ParticipantState;

std::optional<qint64> countdownTarget(const models::TogetherSession& session, qint64 serverNow)
{
    // The start moment itself no longer counts: with atMs 5000, a server time of 4000 gives 5000,
    // while 5000 gives none.
    if (session.playing && serverNow < session.atMs)
        return session.atMs;
    return std::nullopt;
}

std::optional<std::pair<models::UserRef, bool>> pausedBy(const models::TogetherSession& session,
                                                         std::optional<qint64> myId)
{
    if (session.playing || !session.lastAction)
        return std::nullopt;
    const models::LastAction& a = *session.lastAction;
    // My own pause or stall is not reported to me. Without an id it is reported like anyone
    // else's.
    if (myId && a.user.id == *myId)
        return std::nullopt;
    if (a.action == u"pause")
        return std::pair{a.user, false};
    if (a.action == u"stall")
        return std::pair{a.user, true};
    return std::nullopt;
}

// Start, seek and rewind are tested before the person, so those lines read the same for whoever
// acted. For the remaining actions, mine reads "Resuming together" and another person's names
// them.
QString countdownLabel(const models::TogetherSession& session, std::optional<qint64> myId)
{
    if (!session.lastAction)
        return QStringLiteral("Resuming together");
    const models::LastAction& a = *session.lastAction;
    if (a.action == u"start")
        return QStringLiteral("Starting together");
    if (a.action == u"seek")
        return QStringLiteral("Jumping to ") + formatSeconds(session.positionS);
    if (a.action == u"rewind")
        return QStringLiteral("One more time \U0001F501");
    if (myId && a.user.id == *myId)
        return QStringLiteral("Resuming together");
    return a.user.name() + QStringLiteral(" pressed play");
}

QList<models::UserRef> othersJoined(const models::TogetherSession& session,
                                    std::optional<qint64> myId)
{
    QList<models::UserRef> out;
    for (const models::Participant& p : session.participants)
        if (p.state == ParticipantState::joined && (!myId || p.user.id != *myId))
            out << p.user;
    return out;
}

// Compares each participant in next with the same user in old. Absent or invited to joined gives
// "joined", left to joined gives "back", and joined to left gives "left" or "dropped". Joined in
// both gives nothing, and so does someone who left without having joined. A user missing from next
// is not announced, since only next is walked.
QList<PresenceChange> presenceChanges(const models::TogetherSession& old,
                                      const models::TogetherSession& next,
                                      std::optional<qint64> myId)
{
    QList<PresenceChange> out;
    for (const models::Participant& p : next.participants) {
        if (myId && p.user.id == *myId)
            continue;
        const std::optional<models::Participant> before = old.participant(p.user.id);
        const bool wasJoined = before && before->state == ParticipantState::joined;
        if (p.state == ParticipantState::joined && !wasJoined) {
            const bool back = before && before->state == ParticipantState::left;
            out << PresenceChange{
                p.user, back ? QStringLiteral("back") : QStringLiteral("joined"),
                p.user.name() + (back ? QStringLiteral(" is back") : QStringLiteral(" joined"))};
        } else if (p.state == ParticipantState::left && wasJoined) {
            // A dropped connection differs only in the word in now; the text says " left" in both
            // cases.
            out << PresenceChange{p.user,
                                  p.dropped ? QStringLiteral("dropped") : QStringLiteral("left"),
                                  p.user.name() + QStringLiteral(" left")};
        }
    }
    return out;
}

QString shortCode(const models::EpisodeLite& episode, std::optional<int> playingSeason)
{
    // Padded to two digits: episode 6 gives "E06", 12 gives "E12" and 123 gives "E123". Without a
    // playing season the full code is used.
    if (playingSeason && episode.seasonNumber == *playingSeason)
        return QStringLiteral("E%1").arg(episode.episodeNumber, 2, 10, QLatin1Char('0'));
    return episode.code();
}

QList<EndStepKind> endSteps(bool predictionsExist, bool yearOn)
{
    QList<EndStepKind> steps{EndStepKind::rating};
    if (predictionsExist)
        steps << EndStepKind::predictions;
    if (yearOn)
        steps << EndStepKind::year;
    return steps;
}

EndPhase gamePhase(GameStage stage)
{
    if (stage == GameStage::open)
        return EndPhase::input;
    if (stage == GameStage::waiting)
        return EndPhase::waiting;
    return EndPhase::resolved;
}

EndPhase predictionsPhase(const models::PredictionsView& view, std::optional<qint64> myId)
{
    if (view.decided())
        return EndPhase::resolved;
    for (const models::Prediction& p : view.items) {
        if (myId && p.user.id == *myId)
            continue;
        // A prediction needs me only while it has neither a final verdict nor one of mine. Without
        // an id, a missing final verdict is enough.
        if (!p.verdict && !(myId && p.verdictBy(*myId)))
            return EndPhase::input;
    }
    return EndPhase::waiting;
}

// The order of the list is the order of the entries. Five entries and the closing history are
// fixed, so there are six at least and nine when reactions and the soundboard add theirs.
QList<SessionMenuEntry> sessionMenu(const SessionMenuFlags& f)
{
    QList<SessionMenuEntry> out{
        {QStringLiteral("again"), QStringLiteral("replay_10"), QStringLiteral("\U0001F501 Again"),
         QStringLiteral("A")},
        {QStringLiteral("intermission"), QStringLiteral("coffee"),
         QStringLiteral("\U0001F37F Intermission"), QStringLiteral("I")},
        {QStringLiteral("switch"), QStringLiteral("swap_horiz"),
         QStringLiteral("\U0001F971 Switch?"), QString()},
        {QStringLiteral("chat"), QStringLiteral("chat_bubble"), QStringLiteral("Chat"),
         QStringLiteral("Enter"), f.chatUnread},
        {QStringLiteral("react"), QStringLiteral("add_reaction"), QStringLiteral("React"),
         QStringLiteral("R")},
    };
    if (f.myReactions > 0)
        out << SessionMenuEntry{QStringLiteral("clear"), QStringLiteral("cleaning_services"),
                                QStringLiteral("Clear my reactions here (%1)").arg(f.myReactions),
                                QString()};
    if (f.soundboardAllowed) {
        out << SessionMenuEntry{QStringLiteral("sounds"), QStringLiteral("volume_up"),
                                QStringLiteral("\U0001F50A Sounds"), QStringLiteral("S")};
        // Icon and label name what a tap will do, not the current state: while sounds are muted
        // the entry offers to unmute. The id stays "mute" either way.
        out << SessionMenuEntry{QStringLiteral("mute"),
                                f.soundsMuted ? QStringLiteral("volume_up")
                                              : QStringLiteral("volume_off"),
                                f.soundsMuted ? QStringLiteral("\U0001F508 Unmute sounds")
                                              : QStringLiteral("\U0001F507 Mute sounds"),
                                QString()};
    }
    out << SessionMenuEntry{QStringLiteral("history"), QStringLiteral("forum"),
                            QStringLiteral("Chat history"), QString()};
    return out;
}

} // namespace ombla
