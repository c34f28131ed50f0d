/*
 * Words the admin overview and the share health card: each function takes models that were already
 * fetched and gives back finished English text, or the small structs the page draws. The functions
 * don't call each other or keep state between calls, so the order of calls doesn't matter.
 * Relative times are measured against the now the caller passes in, which keeps the results
 * repeatable. Lines are built from parts with a middle dot between them, and where a value is
 * missing the code picks a shorter form.
 */
#include "ui/admin/admin_overview_rules.h"

#include "core/format.h"
#include "ui/admin/admin_device_rules.h"
#include "ui/admin/admin_kit.h"

namespace ombla {

namespace {
// Carries its own spaces, so parts are joined without adding more.
const QString kOverviewDot = QStringLiteral(" · ");

// Uses the singular for exactly 1: 1 gives "1 file can't be read", 3 gives "3 files can't be
// read". The two texts are read as UTF-8.
QString counted(qint64 n, const char* one, const char* many)
{
    return QString::number(n) + u' ' + QString::fromUtf8(n == 1 ? one : many);
}
} // namespace

QString overviewSubtitle(const std::optional<QString>& overviewVersion,
                         const std::optional<QString>& healthVersion)
{
    // The overview's version wins as soon as it is set, even when it is an empty string; the
    // health version counts only when the overview has none.
    const std::optional<QString> version = overviewVersion ? overviewVersion : healthVersion;
    if (!version || version->isEmpty())
        return QStringLiteral("Server is up");
    return QStringLiteral("Server is up · version ") + *version;
}

QList<OverviewTile> overviewTiles(const models::AdminOverview& o)
{
    // These five tiles are present even at 0, so their places stay fixed and Unmatched can only
    // come last.
    QList<OverviewTile> tiles{
        {QStringLiteral("Movies"), QString::number(o.movies)},
        {QStringLiteral("Shows"), QString::number(o.shows)},
        {QStringLiteral("Episodes"), QString::number(o.episodes)},
        {QStringLiteral("Library size"), formatBytes(double(o.totalBytes))},
        {QStringLiteral("Open requests"), QString::number(o.requestsOpen)},
    };
    if (o.unmatched > 0)
        tiles.append({QStringLiteral("Unmatched"), QString::number(o.unmatched)});
    return tiles;
}

QString scanLine(const models::ScanStatus& scan, const QDateTime& now)
{
    // Checked before the last error, so a scan in progress hides the failure of an earlier one.
    // Done 3 of total 12 ends in "3 of 12".
    if (scan.running)
        return scan.phase + kOverviewDot +
               QStringLiteral("%1 of %2").arg(scan.done).arg(scan.total);
    // A failure replaces the time and the counts, which are given only when no error is stored.
    if (scan.lastError)
        return QStringLiteral("The last scan failed: ") + *scan.lastError;
    return QStringLiteral("Last scan ") + agoLabel(scan.lastFinished, now) + kOverviewDot +
           QStringLiteral("%1 added, %2 updated, %3 removed")
               .arg(scan.added)
               .arg(scan.updated)
               .arg(scan.removed);
}

QString overviewDownloadTitle(const models::AdminDownload& download)
{
    return download.user.name() + kOverviewDot + downloadTitle(download);
}

QString overviewDownloadTail(const models::AdminDownload& download)
{
    // Only %1 is a place marker here; the second % has no digit after it and stays as text, so 42
    // gives "42% · ".
    return QStringLiteral("%1% · ").arg(progressPercent(download.progress())) +
           formatSpeed(download.speedBps);
}

QStringList nowPlayingLines(const models::AdminOverview& overview)
{
    QStringList lines;
    // When this list has entries the devices are not read at all, so one viewer isn't listed from
    // both sources.
    if (!overview.nowPlaying.isEmpty()) {
        for (const auto& e : overview.nowPlaying) {
            QString line = e.who + QStringLiteral(" is watching ") + e.what;
            if (!e.device.isEmpty())
                line += QStringLiteral(" on ") + e.device;
            lines << line;
        }
        return lines;
    }
    // Relies on playing() returning devices whose nowPlaying is set, as it is dereferenced below
    // without a test.
    for (const auto& d : overview.playing()) {
        QString line = d.user.name() + QStringLiteral(" is watching ") + d.nowPlaying->title.name;
        if (d.nowPlaying->episode)
            line += u' ' + d.nowPlaying->episode->code();
        lines << line + QStringLiteral(" on ") + d.name;
    }
    return lines;
}

QString overviewDevicesTitle(const models::AdminOverview& overview)
{
    return QStringLiteral("Devices (%1 online)").arg(overview.online().size());
}

std::optional<ChecklistAction> checklistAction(const QString& itemId)
{
    // Ids are compared exactly, case included. Several items may share an action, as the three key
    // items do with "settings".
    if (itemId == u"first_scan")
        return ChecklistAction{QStringLiteral("Scan now"), QStringLiteral("scan")};
    if (itemId == u"invites")
        return ChecklistAction{QStringLiteral("Invite"), QStringLiteral("invite")};
    if (itemId == u"smtp")
        return ChecklistAction{QStringLiteral("Set up"), QStringLiteral("integrations")};
    if (itemId == u"tmdb_key" || itemId == u"omdb_key" || itemId == u"opensubtitles_key")
        return ChecklistAction{QStringLiteral("Add key"), QStringLiteral("settings")};
    return std::nullopt;
}

bool checklistShown(const std::optional<models::SetupChecklist>& checklist)
{
    // A checklist that wasn't sent and one that is done both hide the card.
    return checklist && !checklist->done;
}

QString shareHealthTitle(const models::LibraryHealth& health)
{
    // Any state other than removals_held, an unknown one included, gets the general title.
    return health.state == u"removals_held" ? QStringLiteral("Files disappeared")
                                            : QStringLiteral("The media share looks unhealthy");
}

QString shareHealthSummary(const models::LibraryHealth& h, const QDateTime& now)
{
    // Parts are shown in the order they are added. One offline root and 3 unreadable files give "1
    // media folder offline · 3 files can't be read".
    QStringList parts;
    if (h.offlineRoots > 0)
        parts << counted(h.offlineRoots, "media folder offline", "media folders offline");
    if (h.unreadable > 0)
        parts << counted(h.unreadable, "file can't be read", "files can't be read");
    if (h.unreadableDirs > 0)
        parts << counted(h.unreadableDirs, "folder can't be opened", "folders can't be opened");
    if (h.removalsOnHold > 0)
        parts << counted(h.removalsOnHold, "removal waiting for you", "removals waiting for you");
    if (h.pendingRemoval > 0)
        parts << QStringLiteral("%1 missing, checking again").arg(h.pendingRemoval);
    // Must come before the checked time is added, or a report without counts would show a lone
    // time instead of nothing.
    if (parts.isEmpty())
        return {};
    QString line = parts.join(kOverviewDot);
    if (h.checkedAt)
        line += QStringLiteral(" · checked ") + agoLabel(h.checkedAt, now);
    return line;
}

QString acceptRemovalsMessage(qint64 held)
{
    // The first arg fills %1 with the number and the second fills %2 with the noun: 1 gives "1
    // file", 5 gives "5 files".
    return QStringLiteral("%1 %2 will be removed from the library now. Do this only if they were "
                          "deleted on purpose; if the share just dropped, remount it and rescan "
                          "instead. Files that can't be read are never removed.")
        .arg(held)
        .arg(held == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

} // namespace ombla
