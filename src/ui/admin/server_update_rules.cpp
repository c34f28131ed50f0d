/*
 * Turns the server's update status, releases, schedule and history records into the texts, flags
 * and choice lists an admin page shows. The functions keep no state and take what they need as
 * arguments, the current time included. An empty release list means the server is up to date;
 * otherwise its first entry is the version named to the user. The waiting, schedule and history
 * texts share the two date and time formatters, so they agree on local time and layout.
 */
#include "ui/admin/server_update_rules.h"

#include "ui/admin/admin_kit.h"

#include "admin_build_settings.h"

namespace ombla {

namespace {

// Pads with zeros to at least two digits: 7 gives "07", 12 stays "12".
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString serverDeployGuideUrl()
{
    return QStringLiteral(OMBLA_SERVER_DEPLOY_GUIDE);
}

QString serverUpdateDate(const QDateTime& time)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Converts to local time before taking the date, since the day can differ from the UTC one
    // near midnight.
    const QDate d = time.toLocalTime().date();
    // month() counts from 1, so January reads index 0. The time must be valid: an invalid date has
    // month 0, which has no entry in the table.
    return QString::fromLatin1(months[d.month() - 1]) + u' ' + QString::number(d.day()) +
           QStringLiteral(", ") + QString::number(d.year());
}

QString serverUpdateHhmm(const QDateTime& time)
{
    const QTime t = time.toLocalTime().time();
    return two(t.hour()) + u':' + two(t.minute());
}

QString serverStatusTitle(const models::ServerUpdateStatus& status)
{
    const QString head = QStringLiteral("Ombla server ") + status.current;
    if (status.releases.isEmpty())
        return head + QStringLiteral(" · up to date");
    return head + QStringLiteral(" · ") + status.releases.first().version +
           QStringLiteral(" available");
}

std::pair<QString, bool> serverCheckLine(const models::ServerUpdateStatus& status,
                                         const QDateTime& now)
{
    // A failed check wins over the time of the last one, so no age is shown beside the failure.
    if (status.checkError)
        return {
            QStringLiteral("Couldn't check for updates just now. It will try again on its own."),
            true};
    return {QStringLiteral("Checked ") + agoLabel(status.lastCheck, now), false};
}

QString serverUpdateNotice(const models::ServerUpdateStatus& status)
{
    // The critical and mandatory flags count only while there is a release to install.
    if (status.releases.isEmpty())
        return {};
    if (status.critical)
        return QStringLiteral("critical");
    if (status.mandatory)
        return QStringLiteral("mandatory");
    return {};
}

std::pair<QString, QString> serverUpdateConfirm(const models::ServerUpdateStatus& status)
{
    // first() needs a non-empty list, hence the fallback to an empty version.
    const QString v = status.releases.isEmpty() ? QString() : status.releases.first().version;
    QString body = QStringLiteral("Ombla backs up the database, then restarts on the new version. "
                                  "Everyone is disconnected for about a minute; downloads resume "
                                  "by themselves.");
    if (status.anyBreaking())
        body += QStringLiteral("\n\nThis is a breaking release: read the notes first.");
    return {QStringLiteral("Update the server to ") + v + u'?', body};
}

QString serverPhaseText(ServerUpdatePhase phase, const std::optional<QString>& newVersion,
                        const std::optional<QString>& target, const QString& current)
{
    switch (phase) {
    case ServerUpdatePhase::none:
        return {};
    case ServerUpdatePhase::updating:
        return QStringLiteral("Updating… the server will be back in a minute.");
    case ServerUpdatePhase::done: {
        // The reported new version comes first, then the target, then the current version. An
        // empty string counts as absent: with newVersion "" and target "1.4" the text is "Updated
        // to 1.4."
        QString v = current;
        if (newVersion && !newVersion->isEmpty())
            v = *newVersion;
        else if (target && !target->isEmpty())
            v = *target;
        return QStringLiteral("Updated to ") + v + u'.';
    }
    case ServerUpdatePhase::timedOut:
        // The 10 minutes repeat kServerUpdatePollTimeoutMs (600000 ms, or 200 polls 3 s apart), so
        // the two must change together.
        return QStringLiteral(
            "The server hasn't come back after 10 minutes. On the server, run \"docker compose "
            "ps\" and \"docker compose logs ombla\". The database backup is in /data/backups, "
            "and the deploy guide explains how to go back to the previous version.");
    }
    // Reached only by a value outside the enum, as each phase returns above.
    return {};
}

QString serverWaitingText(const models::ServerUpdateStatus& status)
{
    QString out = QStringLiteral("Waiting for the Watch Together session to end, then it updates");
    if (status.waitingUntil)
        out += QStringLiteral(" (until ") + serverUpdateHhmm(*status.waitingUntil) + u')';
    return out + u'.';
}

bool serverUpdateNowEnabled(const models::ServerUpdateStatus& status, bool busy,
                            ServerUpdatePhase phase)
{
    // Of the phases only updating blocks the button; after done or timedOut it can be pressed
    // again if the other three conditions hold.
    return status.updater == models::UpdaterState::ready && status.state == u"idle" && !busy &&
           phase != ServerUpdatePhase::updating;
}

QList<std::pair<QString, QString>> serverReleaseTags(const models::ServerRelease& release)
{
    // Breaking is independent of the rest, while Security replaces Important. A release that is
    // breaking, critical and mandatory with minApp "1.2" gets "Breaking", "Security" and "Needs
    // the app 1.2 or newer", in that order.
    QList<std::pair<QString, QString>> out;
    if (release.breaking)
        out.append({QStringLiteral("Breaking"), QStringLiteral("failure")});
    if (release.critical)
        out.append({QStringLiteral("Security"), QStringLiteral("failure")});
    else if (release.mandatory)
        out.append({QStringLiteral("Important"), QStringLiteral("accent")});
    if (release.minApp)
        out.append(
            {QStringLiteral("Needs the app ") + *release.minApp + QStringLiteral(" or newer"),
             QStringLiteral("muted")});
    return out;
}

QList<std::pair<QString, qint64>> serverWeekdayChoices()
{
    // The position is the value sent on, from Sunday 0 to Saturday 6. QDate::dayOfWeek() numbers
    // days differently (Monday 1, Sunday 7), so its result can't be used here directly.
    static const char* const days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                       "Thursday", "Friday", "Saturday"};
    QList<std::pair<QString, qint64>> out;
    for (qint64 i = 0; i < 7; ++i)
        out.append({QString::fromLatin1(days[i]), i});
    return out;
}

QList<std::pair<QString, qint64>> serverHourChoices()
{
    QList<std::pair<QString, qint64>> out;
    // Gives "00:00" with value 0 up to "23:00" with value 23.
    for (int h = 0; h < 24; ++h)
        out.append({two(h) + QStringLiteral(":00"), h});
    return out;
}

QString serverScheduleNote(const models::ServerUpdateSchedule& schedule)
{
    // Either condition means no scheduled run, so no time is mentioned. The remark on breaking
    // releases is left out only in manual mode.
    if (schedule.mode == models::ServerUpdateMode::manual || !schedule.autoUpdate)
        return schedule.mode == models::ServerUpdateMode::manual
                   ? QStringLiteral("You'll get an email when an update is out.")
                   : QStringLiteral("You'll get an email when an update is out. Breaking releases "
                                    "always wait for you.");
    QString out = QStringLiteral("At the scheduled time, when nothing is playing. Breaking "
                                 "releases always wait for you.");
    // Adds, for example, " Next: Jan 5, 2026, 03:07."
    if (schedule.nextAt)
        out += QStringLiteral(" Next: ") + serverUpdateDate(*schedule.nextAt) +
               QStringLiteral(", ") + serverUpdateHhmm(*schedule.nextAt) + u'.';
    return out;
}

QString serverHistoryLine(const models::ServerUpdateEntry& entry)
{
    QString out = entry.from + QStringLiteral(" → ") + entry.to;
    if (entry.startedAt)
        out += QStringLiteral(" · ") + serverUpdateDate(*entry.startedAt);
    return out;
}

QString serverHistoryDetail(const models::ServerUpdateEntry& entry)
{
    if (entry.ok)
        return {};
    // The stock sentence stands in only when no error was recorded at all; an error that is
    // present is shown as it is.
    QString out = entry.error.value_or(QStringLiteral("The new version didn't start."));
    if (entry.backup)
        out += QStringLiteral("\nBackup: ") + *entry.backup;
    return out;
}

QString serverRollbackText(const QString& message, const std::optional<QString>& backup)
{
    QString out = message;
    if (backup)
        out += QStringLiteral(" The one from before 1.1: ") + *backup + u'.';
    return out;
}

int serverChangelogShown(int total, bool all)
{
    // With 9 entries this gives 6 until all is set, then 9; with 4 it gives 4 either way.
    return all ? total : std::min(total, 6);
}

QString serverChangelogAllLabel(int total, bool all)
{
    // The limit of 6 must match serverChangelogShown(), or the button would appear with nothing
    // hidden. A total of 6 gives no label, 7 gives "Show all 7".
    return !all && total > 6 ? QStringLiteral("Show all ") + QString::number(total) : QString();
}

} // namespace ombla
