#pragma once

#include "nav/admin_page.h"

#include <QList>
#include <QString>

#include <optional>
#include <span>

namespace ombla {

// The rail's label and icon of a page ("Coming Up", "event").
QString adminRailLabel(AdminPage page);
QString adminRailIcon(AdminPage page);

// The rail's entries, in rail order, out of the pages this build has:
// Updates only for the owner, Travel Box only while the server offers
// trips.
QList<AdminPage> adminRailPages(std::span<const AdminPage> built, bool owner, bool tripsAvailable);

// The wide rail (220, icon and label) from 900 logical pixels on; the
// narrow one (72, icon with the label as tooltip) below.
inline bool adminRailWide(double windowWidth)
{
    return windowWidth >= 900;
}

// The key of the page's scrolling area, so each page keeps its own scroll
// position: "admin-page-<wire name>", or "admin-title-<id>" for the
// title editor.
QString adminScrollKey(AdminPage page, std::optional<qint64> titleId);

// The pages this build has; a page routed to that is not among them shows
// the overview, never a stand-in.
std::span<const AdminPage> adminBuiltPages();
AdminPage adminShownPage(AdminPage page, std::span<const AdminPage> built);

// Whether the app leads an admin to the panel at all: only while its rail
// would list a page.
bool adminPanelReachable(bool admin, bool owner, bool tripsAvailable,
                         std::span<const AdminPage> built);

} // namespace ombla
