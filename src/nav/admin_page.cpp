/*
 * Translates between admin pages and their text names, with one table serving both directions and
 * the rail order. Neither direction can fail: what has no row becomes the overview.
 */
#include "nav/admin_page.h"

#include <array>

namespace ombla::adminPage {

namespace {
struct Row
{
    AdminPage page;
    const char* name;
};
// The row order is the order all() returns. A new page needs a row here and a larger size in both
// arrays.
constexpr std::array<Row, 13> kPages = {{
    {AdminPage::Overview, "overview"},
    {AdminPage::People, "people"},
    {AdminPage::Requests, "requests"},
    {AdminPage::Library, "library"},
    {AdminPage::Schedule, "schedule"},
    {AdminPage::Collections, "collections"},
    {AdminPage::Devices, "devices"},
    {AdminPage::TravelBox, "travelBox"},
    {AdminPage::Integrations, "integrations"},
    {AdminPage::Packs, "packs"},
    {AdminPage::Updates, "updates"},
    {AdminPage::Logs, "logs"},
    {AdminPage::Settings, "settings"},
}};
// Built from kPages at compile time, so the two orders cannot drift apart.
constexpr std::array<AdminPage, 13> kOrder = [] {
    std::array<AdminPage, 13> out{};
    for (std::size_t i = 0; i < kPages.size(); ++i)
        out[i] = kPages[i].page;
    return out;
}();
} // namespace

std::span<const AdminPage> all()
{
    return kOrder;
}

QString name(AdminPage page)
{
    for (const auto& row : kPages) {
        if (row.page == page)
            return QLatin1String(row.name);
    }
    return QStringLiteral("overview");
}

AdminPage parse(const QString& text)
{
    // An alias without a row: parse turns it into Packs, and name then gives "packs".
    if (text == QLatin1String("avatars"))
        return AdminPage::Packs;
    for (const auto& row : kPages) {
        if (text == QLatin1String(row.name))
            return row.page;
    }
    return AdminPage::Overview;
}

} // namespace ombla::adminPage
