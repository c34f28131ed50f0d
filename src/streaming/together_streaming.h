#pragma once

// How a watch-together session reads its streaming participants: each
// seat's source and head start, the streamers too slow to wait for, whom
// the session waits for while someone buffers, and the sentences the lobby
// and the player's wait card make of them.

#include "api/models/together_models.h"
#include "streaming/network_verdict.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ombla {

// Every count of seconds read from a session is held to one day, so an
// absurd server value can neither overflow nor show as a negative wait.
inline constexpr qint64 kMaxWaitS = 86'400;

// The streaming state of one seat, from the session's raw participants.
struct SeatStream
{
    std::optional<QString> source;
    std::optional<qint64> canStartInS;
    bool rejoining = false;
    bool streams() const { return source == u"stream"; }
    bool operator==(const SeatStream&) const = default;
};

SeatStream seatStreamOf(const models::TogetherSession& session, qint64 userId);

// Joined streamers whose head start is longer than two minutes, in the
// session's order.
QList<models::Participant> slowStreamers(const models::TogetherSession& session);

// Whom the session waits for and how long it still waits.
struct WaitingSummary
{
    qint64 leftS = 0;
    bool includesMe = false;
    QList<models::UserRef> others;
    qint64 totalS = 0;
    bool operator==(const WaitingSummary&) const = default;
};

std::optional<WaitingSummary> waitingFor(const models::TogetherSession& session, qint64 nowMs,
                                         qint64 meId);
// The player places the wait card exactly when this holds.
bool bufferingWaitShows(const models::TogetherSession* session, qint64 nowMs, qint64 meId);

// What the wait card shows at a moment.
struct WaitCardText
{
    QString title;
    QString text;
    qint64 leftS = 0;
    // The filled part of the ring, 0..1.
    double ring = 0;
    bool operator==(const WaitCardText&) const = default;
};
std::optional<WaitCardText> waitCardText(const models::TogetherSession& session, qint64 nowMs,
                                         qint64 meId);

// The lobby's streaming lines and, for the host before playback, the two
// answers to slow streamers.
struct LobbyStreamNotesText
{
    QStringList lines;
    // Empty when the buttons are not shown.
    QString waitLabel;
    QString startLabel;
    bool empty() const { return lines.isEmpty() && waitLabel.isEmpty(); }
    bool operator==(const LobbyStreamNotesText&) const = default;
};
LobbyStreamNotesText lobbyStreamNotes(const models::TogetherSession& session, qint64 meId);

// The rate at which the rest of a head start is planned to arrive: the
// measured download rate with a margin, bounded by the tested rate away
// from home; a fast default at home before anything was measured.
inline constexpr double kHomePlanningBps = 50'000'000;
double planningRateBps(double downloadBps, const std::optional<NetworkVerdict>& verdict,
                       bool streamLan);

} // namespace ombla
