#pragma once

// The admin overview's and the media-share health card's sentences: the
// header line, the number tiles, the scan line, the download and playing
// lines, the checklist's buttons and the health card's summary.

#include "api/models/admin_overview_models.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace ombla {

// "Server is up", with " · version <v>" from the overview, else from
// /api/health.
QString overviewSubtitle(const std::optional<QString>& overviewVersion,
                         const std::optional<QString>& healthVersion);

struct OverviewTile
{
    QString label;
    QString value;
    bool operator==(const OverviewTile&) const = default;
};
// Movies, Shows, Episodes, Library size, Open requests, then Unmatched
// only when some titles are.
QList<OverviewTile> overviewTiles(const models::AdminOverview& overview);

// "<phase> · <done> of <total>" while running; the last scan's line or its
// failure otherwise.
QString scanLine(const models::ScanStatus& scan, const QDateTime& now);

// "<person> · <title>[ <code>]".
QString overviewDownloadTitle(const models::AdminDownload& download);
// "<pct>% · <speed>"; a stalled download ends after "% · ".
QString overviewDownloadTail(const models::AdminDownload& download);

// One line per viewer: the overview's own list, else the devices playing
// something, else none.
QStringList nowPlayingLines(const models::AdminOverview& overview);

// "Devices (<n> online)", counting no removed device.
QString overviewDevicesTitle(const models::AdminOverview& overview);

// The checklist's button of an open item and what it does: {label,
// action} with action "scan", "invite", "integrations" or "settings";
// nothing for an unknown item.
struct ChecklistAction
{
    QString label;
    QString action;
    bool operator==(const ChecklistAction&) const = default;
};
std::optional<ChecklistAction> checklistAction(const QString& itemId);
// Whether the checklist card shows at all.
bool checklistShown(const std::optional<models::SetupChecklist>& checklist);

// The health card: shown only when the report needs attention.
QString shareHealthTitle(const models::LibraryHealth& health);
// The counts that apply joined by " · ", with " · checked <ago>" when
// known; empty when no count is above 0.
QString shareHealthSummary(const models::LibraryHealth& health, const QDateTime& now);
QString acceptRemovalsMessage(qint64 held);

} // namespace ombla
