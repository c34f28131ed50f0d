#pragma once

// The rules of a player screen inside a watch-together session that need
// nothing but the session itself: who paused, what the countdown says, who
// joined or left, the short code of the next episode, the phase of an end
// step and the entries of the session menu.

#include "api/models/together_models.h"
#include "services/together/session_games.h"
#include "together/end_flow.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace ombla {

// The session's start time while it plays and the server has not reached
// it yet.
std::optional<qint64> countdownTarget(const models::TogetherSession& session, qint64 serverNow);

// Someone else paused (false) or stalled (true) the session that does not
// play.
std::optional<std::pair<models::UserRef, bool>> pausedBy(const models::TogetherSession& session,
                                                         std::optional<qint64> myId);

// The line under a countdown, by the session's last action.
QString countdownLabel(const models::TogetherSession& session, std::optional<qint64> myId);

// The joined participants other than me, in the session's order.
QList<models::UserRef> othersJoined(const models::TogetherSession& session,
                                    std::optional<qint64> myId);

// One announcement of a participant's change.
struct PresenceChange
{
    models::UserRef user;
    // "joined", "back", "left" or "dropped": the sync log's word.
    QString now;
    QString text;
    bool operator==(const PresenceChange&) const = default;
};

// Who joined, came back or left between two snapshots of one session;
// invitations, declines and ready flags are not news.
QList<PresenceChange> presenceChanges(const models::TogetherSession& old,
                                      const models::TogetherSession& next,
                                      std::optional<qint64> myId);

// "E06" inside the playing season, else the full code.
QString shortCode(const models::EpisodeLite& episode, std::optional<int> playingSeason);

// The steps of the end cards: rating, then the predictions when any exist,
// then the year game when it is on.
QList<EndStepKind> endSteps(bool predictionsExist, bool yearOn);
// The phase of the rating or the year game from its stage.
EndPhase gamePhase(GameStage stage);
// The phase of the predictions for me.
EndPhase predictionsPhase(const models::PredictionsView& view, std::optional<qint64> myId);

// One entry of the session menu in the control bar.
struct SessionMenuEntry
{
    QString id;
    QString icon;
    QString label;
    QString shortcut;
    bool unread = false;
    bool operator==(const SessionMenuEntry&) const = default;
};

struct SessionMenuFlags
{
    bool chatUnread = false;
    qint64 myReactions = 0;
    bool soundboardAllowed = false; // the server flag and the session's setting
    bool soundsMuted = false;
};

QList<SessionMenuEntry> sessionMenu(const SessionMenuFlags& flags);

} // namespace ombla
