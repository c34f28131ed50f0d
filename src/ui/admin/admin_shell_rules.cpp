/*
 * Decides which admin pages the rail lists, how they look there and which page a route ends up
 * showing. The list of built pages is passed in as a span, so the filtering, the fallback and the
 * reachability test can work on a shorter list too. Reachability is derived from the rail itself,
 * which keeps the menu entry and the rail in agreement.
 */
#include "ui/admin/admin_shell_rules.h"

#include <algorithm>

namespace ombla {

namespace {
struct RailFace
{
    AdminPage page;
    const char* label;
    const char* icon;
};
// Rows are found by page, so their order does not set the rail's order; the first row, however,
// doubles as the fallback in _railFace. Texts are read as Latin-1, one byte per character, so they
// should stay plain ASCII.
constexpr RailFace kRailFaces[] = {
    {AdminPage::Overview, "Overview", "dashboard"},
    {AdminPage::People, "People", "people_alt"},
    {AdminPage::Requests, "Requests", "inbox"},
    {AdminPage::Library, "Library", "video_collection"},
    {AdminPage::Schedule, "Coming Up", "event"},
    {AdminPage::Collections, "Collections", "collections_bookmark"},
    {AdminPage::Devices, "Devices", "devices"},
    {AdminPage::TravelBox, "Travel Box", "luggage"},
    {AdminPage::Integrations, "Integrations", "extension"},
    {AdminPage::Packs, "Packs", "emoji_emotions"},
    {AdminPage::Updates, "Updates", "system_update_alt"},
    {AdminPage::Logs, "Logs", "receipt_long"},
    {AdminPage::Settings, "Settings", "tune"},
};
// The reference points into the static table and stays valid. A page added without a row here
// would appear with the Overview label and icon.
const RailFace& _railFace(AdminPage page)
{
    for (const auto& f : kRailFaces)
        if (f.page == page)
            return f;
    return kRailFaces[0];
}
} // namespace

QString adminRailLabel(AdminPage page)
{
    return QString::fromLatin1(_railFace(page).label);
}

QString adminRailIcon(AdminPage page)
{
    return QString::fromLatin1(_railFace(page).icon);
}

QList<AdminPage> adminRailPages(std::span<const AdminPage> built, bool owner, bool tripsAvailable)
{
    QList<AdminPage> out;
    // The order comes from adminPage::all(), not from built, so a span holding Settings before
    // People does not reorder the rail.
    for (AdminPage page : adminPage::all()) {
        if (std::find(built.begin(), built.end(), page) == built.end())
            continue;
        if (page == AdminPage::Updates && !owner)
            continue;
        if (page == AdminPage::TravelBox && !tripsAvailable)
            continue;
        out.append(page);
    }
    return out;
}

QString adminScrollKey(AdminPage page, std::optional<qint64> titleId)
{
    // The title id wins over the page: id 42 gives "admin-title-42" on any page, so two titles do
    // not share a scroll position.
    if (titleId)
        return QStringLiteral("admin-title-%1").arg(*titleId);
    return QStringLiteral("admin-page-") + adminPage::name(page);
}

std::span<const AdminPage> adminBuiltPages()
{
    // Must stay static: the returned span only points at the array, and a local one would be gone
    // after the return.
    static constexpr AdminPage kBuilt[] = {
        AdminPage::Overview,     AdminPage::People,      AdminPage::Requests, AdminPage::Library,
        AdminPage::Schedule,     AdminPage::Collections, AdminPage::Devices,  AdminPage::TravelBox,
        AdminPage::Integrations, AdminPage::Packs,       AdminPage::Updates,  AdminPage::Logs,
        AdminPage::Settings};
    return kBuilt;
}

AdminPage adminShownPage(AdminPage page, std::span<const AdminPage> built)
{
    if (std::find(built.begin(), built.end(), page) != built.end())
        return page;
    // Returned without looking it up in built, so the caller gets Overview even for an empty span.
    return AdminPage::Overview;
}

bool adminPanelReachable(bool admin, bool owner, bool tripsAvailable,
                         std::span<const AdminPage> built)
{
    // Being the owner is not enough without admin. If only Updates were built, an admin who is not
    // the owner would get an empty rail and therefore false.
    return admin && !adminRailPages(built, owner, tripsAvailable).isEmpty();
}

} // namespace ombla
