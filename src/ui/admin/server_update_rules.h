#pragma once

// What the server card of the Updates page says: its status line, the
// confirmation, the phase and notice texts, release tags, the schedule
// row's choices and notes, the history and the change log. The card's
// steps (check, start, the restart watch) are server_update_card.h's.

#include "api/models/update_models.h"
#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace ombla {

// Where "Open the deploy guide" leads (a build setting).
QString serverDeployGuideUrl();

// The restart watch asks the health endpoint this often, this many times.
inline constexpr int kServerUpdatePollEveryMs = 3000;
inline constexpr int kServerUpdatePollTimeoutMs = 600000;
inline constexpr int kServerUpdatePolls =
    (kServerUpdatePollTimeoutMs + kServerUpdatePollEveryMs - 1) / kServerUpdatePollEveryMs;

// The card's restart phase.
enum class ServerUpdatePhase { none, updating, done, timedOut };

// "Jan 5, 2026" and "03:07", in local time.
QString serverUpdateDate(const QDateTime& time);
QString serverUpdateHhmm(const QDateTime& time);

QString serverStatusTitle(const models::ServerUpdateStatus& status);
// The line under the title and whether it is the check failure (red).
std::pair<QString, bool> serverCheckLine(const models::ServerUpdateStatus& status,
                                         const QDateTime& now);
// "critical", "mandatory" or empty: which notice shows (critical wins).
QString serverUpdateNotice(const models::ServerUpdateStatus& status);
// The confirmation's title and body for "Update now".
std::pair<QString, QString> serverUpdateConfirm(const models::ServerUpdateStatus& status);
// The phase row's text; empty for none.
QString serverPhaseText(ServerUpdatePhase phase, const std::optional<QString>& newVersion,
                        const std::optional<QString>& target, const QString& current);
QString serverWaitingText(const models::ServerUpdateStatus& status);
bool serverUpdateNowEnabled(const models::ServerUpdateStatus& status, bool busy,
                            ServerUpdatePhase phase);
// A release's tags as (text, kind) with kind "failure", "accent" or "muted".
QList<std::pair<QString, QString>> serverReleaseTags(const models::ServerRelease& release);

// The schedule row: weekday and hour choices, and the note under it.
QList<std::pair<QString, qint64>> serverWeekdayChoices();
QList<std::pair<QString, qint64>> serverHourChoices();
QString serverScheduleNote(const models::ServerUpdateSchedule& schedule);

// One past update's line and, for a failed one, its detail text.
QString serverHistoryLine(const models::ServerUpdateEntry& entry);
QString serverHistoryDetail(const models::ServerUpdateEntry& entry);
QString serverRollbackText(const QString& message, const std::optional<QString>& backup);
// How many change log entries show, and the "Show all 9" button's text
// (empty when there is none).
int serverChangelogShown(int total, bool all);
QString serverChangelogAllLabel(int total, bool all);

} // namespace ombla
