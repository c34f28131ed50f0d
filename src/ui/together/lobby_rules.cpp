/*
 * Works out who sits in a lobby and what its texts say, from the values passed in and with no
 * state kept. lobbyPeople() splits the participants, and its lists are what lobbyStatusLine()
 * expects as `others` and `declined`. The download texts share lobbyWhat() for the thing being
 * fetched, so the seats and the status line name it alike.
 */
#include "ui/together/lobby_rules.h"

#include "api/models/group_words.h"

#include <cmath>

namespace ombla {

namespace {

using models::Participant;
using models::ParticipantState;

QString namesOf(const QList<Participant>& people)
{
    QStringList names;
    for (const Participant& p : people)
        names.push_back(p.user.name());
    return models::groupNames(names);
}

bool readyWithFile(const Participant& p)
{
    return p.ready && p.hasFile;
}

} // namespace

// The user is picked out before the state is looked at, so one's own declined entry still lands in
// `me`. A repeated entry with that id goes into the lists.
LobbyPeople lobbyPeople(const models::TogetherSession& session, qint64 myId)
{
    LobbyPeople out;
    for (const Participant& p : session.participants) {
        if (p.user.id == myId && !out.me)
            out.me = p;
        else if (p.state == ParticipantState::declined)
            out.declined.push_back(p);
        else
            out.others.push_back(p);
    }
    return out;
}

QString lobbyWhat(const models::TogetherSession& session)
{
    if (!session.episode)
        return QStringLiteral("it");
    // Padded to two digits: episode 3 gives "E03", and 112 stays "E112".
    return QStringLiteral("E%1").arg(session.episode->episodeNumber, 2, 10, QLatin1Char('0'));
}

std::optional<QString> myDownloadText(const models::TogetherSession& session,
                                      const std::optional<DownloadJob>& job)
{
    if (!job || job->status == DownloadStatus::completed)
        return std::nullopt;
    // Rounded down, so 0.996 shows as 99% and an unfinished download does not claim 100%.
    const auto percent = qint64(std::floor(job->progress() * 100));
    return QStringLiteral("downloading ") + lobbyWhat(session) + QStringLiteral(" (") +
           QString::number(percent) + QStringLiteral("%)");
}

QString seatDownloadText(const models::TogetherSession& session, bool isMe,
                         const std::optional<DownloadJob>& myJob)
{
    // Progress is known for the user's own job alone; without one, or with a completed one, the
    // text is empty and the caller chooses other words.
    if (isMe)
        return capitalFirst(myDownloadText(session, myJob).value_or(QString()));
    return capitalFirst(QStringLiteral("downloading ") + lobbyWhat(session) +
                        QStringLiteral("\u2026"));
}

// The first case that fits wins, so the order is the priority: nobody there, all declined,
// invitations still open, the user's own download, then the others' readiness. With Ann invited
// and Ben downloading, the line waits for Ann.
QString lobbyStatusLine(const models::TogetherSession& session, qint64 myId,
                        const QList<Participant>& others, const QList<Participant>& declined,
                        const std::optional<DownloadJob>& job)
{
    if (others.isEmpty() && declined.isEmpty())
        return QStringLiteral("Waiting for someone to join\u2026");
    if (others.isEmpty())
        return namesOf(declined) + QStringLiteral(" can't make it right now");
    QList<Participant> invited;
    for (const Participant& p : others)
        if (p.state == ParticipantState::invited)
            invited.push_back(p);
    if (!invited.isEmpty())
        return QStringLiteral("Waiting for ") + namesOf(invited) + QStringLiteral("\u2026");
    const auto me = session.participant(myId);
    if (me && !me->hasFile) {
        if (const auto text = myDownloadText(session, job))
            return me->user.name() + QStringLiteral(" is ") + *text;
    }
    QList<Participant> notReady;
    QList<Participant> lacking;
    for (const Participant& p : others) {
        // People in a state other than joined hold nobody up. Someone marked ready but without the
        // file still counts as not ready.
        if (p.state != ParticipantState::joined || readyWithFile(p))
            continue;
        notReady.push_back(p);
        if (!p.hasFile)
            lacking.push_back(p);
    }
    if (notReady.isEmpty()) {
        // When the user is the one still missing, the line names the others as ready instead.
        if (!me || me->ready)
            return QStringLiteral("Everyone's ready!");
        return namesOf(others) + QStringLiteral(" is ready!");
    }
    if (!lacking.isEmpty())
        return namesOf(lacking) + QStringLiteral(" is downloading ") + lobbyWhat(session) +
               QStringLiteral("\u2026");
    return QStringLiteral("Waiting for ") + namesOf(notReady) +
           QStringLiteral(" to get ready\u2026");
}

models::TitleCard fallbackCard(const models::TogetherSession& session)
{
    models::TitleCard card;
    card.id = session.titleId;
    card.kind = QStringLiteral("movie");
    card.name = QStringLiteral("something");
    card.availability = QStringLiteral("available");
    return card;
}

bool seatOnline(const Participant& p, qint64 myId, const QSet<qint64>& online)
{
    // The user always counts as online; for others either the live set or the flag in the session
    // is enough.
    return p.user.id == myId || online.contains(p.user.id) || p.online;
}

QString capitalFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace ombla
