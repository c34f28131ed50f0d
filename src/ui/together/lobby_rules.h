#pragma once

// The lobby's words and small decisions: who sits where, the one-line
// status under the seats, the download phrases, the stand-in title card,
// who counts as online, and the dots of the link between two seats.

#include "api/models/catalog_models.h"
#include "api/models/together_models.h"
#include "downloads/download_job.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace ombla {

// The participants as the lobby places them: me (when I am one), the
// others that have not declined, in the session's order, and those that
// declined.
struct LobbyPeople
{
    std::optional<models::Participant> me;
    QList<models::Participant> others;
    QList<models::Participant> declined;
};
LobbyPeople lobbyPeople(const models::TogetherSession& session, qint64 myId);

// "E05" for a session on episode 5, "it" for a film.
QString lobbyWhat(const models::TogetherSession& session);

// "downloading E03 (42%)" while my job runs; none without a job or once
// it has finished.
std::optional<QString> myDownloadText(const models::TogetherSession& session,
                                      const std::optional<DownloadJob>& job);

// What a seat says of a download, capital first: mine from my job, anyone
// else's "Downloading it…"; empty when there is nothing to say.
QString seatDownloadText(const models::TogetherSession& session, bool isMe,
                         const std::optional<DownloadJob>& myJob);

QString lobbyStatusLine(const models::TogetherSession& session, qint64 myId,
                        const QList<models::Participant>& others,
                        const QList<models::Participant>& declined,
                        const std::optional<DownloadJob>& job);

// The card of a session that carries none: the title line reads "something".
models::TitleCard fallbackCard(const models::TogetherSession& session);

// Me always; anyone else when the live channel or their record says so.
bool seatOnline(const models::Participant& p, qint64 myId, const QSet<qint64>& online);

QString capitalFirst(const QString& text);

} // namespace ombla
