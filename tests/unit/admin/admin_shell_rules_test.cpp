// The admin rail's rules: which pages it lists for whom, where it turns
// narrow, and the scroll keys that give each page its own position.
#include "ui/admin/admin_shell_rules.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

// Turns pages into their names, so that a failed comparison prints words and the expected lists
// can be written as plain strings.
QStringList names(const QList<AdminPage>& pages)
{
    QStringList out;
    for (AdminPage p : pages)
        out << adminPage::name(p);
    return out;
}

TEST(AdminShellRules, RailPages)
{
    const auto every = adminPage::all();
    struct Case
    {
        const char* name;
        bool owner;
        bool trips;
        bool hasUpdates;
        bool hasTravelBox;
    };
    // "updates" follows the owner flag and "travelBox" follows trips, each without regard to the
    // other. The second and third rows set one flag without the other to show this.
    const Case cases[] = {
        {"the owner with trips", true, true, true, true},
        {"an admin who is not the owner", false, true, false, true},
        {"a server without trips", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList rail = names(adminRailPages(every, c.owner, c.trips));
        EXPECT_EQ(rail.contains("updates"), c.hasUpdates);
        EXPECT_EQ(rail.contains("travelBox"), c.hasTravelBox);
        EXPECT_EQ(rail.first(), "overview");
        // Eleven pages are there for each viewer, plus one for each condition met: 13 for the
        // owner with trips, 12 in the other two rows. A new page changes this number.
        EXPECT_EQ(rail.size(), 11 + int(c.hasUpdates) + int(c.hasTravelBox));
    }
    // Only pages this build has are listed, in rail order.
    const AdminPage some[] = {AdminPage::Settings, AdminPage::TravelBox, AdminPage::People};
    EXPECT_EQ(names(adminRailPages(some, true, true)),
              (QStringList{"people", "travelBox", "settings"}));
}

TEST(AdminShellRules, RailFacesAndKeys)
{
    EXPECT_EQ(adminRailLabel(AdminPage::Schedule), "Coming Up");
    EXPECT_EQ(adminRailIcon(AdminPage::TravelBox), "luggage");
    EXPECT_EQ(adminRailLabel(AdminPage::TravelBox), "Travel Box");
    // The narrow rail ends just below 900, and 900 itself is wide.
    EXPECT_FALSE(adminRailWide(899));
    EXPECT_TRUE(adminRailWide(900));
    EXPECT_EQ(adminScrollKey(AdminPage::TravelBox, std::nullopt), "admin-page-travelBox");
    // A title replaces the page in the key, so each title keeps its own position. Id 0 counts as a
    // title, since only an empty optional means none.
    EXPECT_EQ(adminScrollKey(AdminPage::Library, 0), "admin-title-0");
}

TEST(AdminShellRules, PagesNotBuiltShowTheOverview)
{
    const AdminPage built[] = {AdminPage::People, AdminPage::TravelBox};
    EXPECT_EQ(adminShownPage(AdminPage::People, built), AdminPage::People);
    // The overview is the fallback even though it is not in the list of built pages.
    EXPECT_EQ(adminShownPage(AdminPage::Updates, built), AdminPage::Overview);

    const AdminPage boxOnly[] = {AdminPage::TravelBox};
    struct Case
    {
        const char* name;
        bool admin;
        bool trips;
        bool reachable;
    };
    // Travel Box is the only page built here, so without trips an admin's rail would be empty and
    // the panel has nothing to open. A member is refused even with trips on.
    const Case cases[] = {
        {"an admin on a server with trips", true, true, true},
        {"an admin with nothing to see", true, false, false},
        {"a member", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(adminPanelReachable(c.admin, false, c.trips, boxOnly), c.reachable);
    }
    EXPECT_TRUE(adminPanelReachable(true, false, false, built)) << "people needs no trips";
}

} // namespace
} // namespace ombla
