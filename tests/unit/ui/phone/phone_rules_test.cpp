/*
 * Pins down the rules behind the phone's tab bar and its "You" page as plain function calls, with
 * no window involved. A tab list is built for one state of the remote, and a location is then
 * matched against that list, so the same location can land on different tabs. Tabs and page rows
 * are reduced to string lists before they are compared, which makes a changed order fail as well
 * as a missing entry.
 */
#include "ui/phone/phone_rules.h"

#include <QVariantMap>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

QStringList phoneTabLabels(const QList<PhoneTab>& tabs)
{
    QStringList out;
    for (const auto& t : tabs)
        out << t.label;
    return out;
}

TEST(PhoneTabs, RemoteTabOnlyWithTheRemote)
{
    EXPECT_EQ(phoneTabLabels(PhoneTab::tabs(false)), (QStringList{"Home", "Search", "Downloads", "You"}));
    EXPECT_EQ(phoneTabLabels(PhoneTab::tabs(true)),
              (QStringList{"Home", "Search", "Downloads", "Remote", "You"}));
}

TEST(PhoneTabs, LocationsBelongToTheirTab)
{
    // The expected tab is given by label, not by index, because "You" sits at 3 without the remote
    // and at 4 with it.
    const struct
    {
        const char* location;
        bool remote;
        const char* tab;
    } cases[] = {
        {"/", false, "Home"},
        {"/search", false, "Search"},
        {"/search?q=x", true, "Search"},
        {"/downloads", true, "Downloads"},
        {"/pad", true, "Remote"},
        // Without the remote its page belongs to Home.
        {"/pad", false, "Home"},
        {"/settings/diagnostics", false, "You"},
        {"/me", true, "You"},
        {"/list", false, "You"},
        {"/coming-up", false, "You"},
        {"/requests", false, "You"},
        {"/trips/4", false, "You"},
        {"/title/3", false, "Home"},
        {"/together", true, "Home"},
        {"/shows", false, "Home"},
        {"/movies", true, "Home"},
        // Plain prefixes: "/mean" starts with "/me".
        {"/mean", false, "You"},
    };
    for (const auto& c : cases) {
        const auto tabs = PhoneTab::tabs(c.remote);
        const int at = PhoneTab::indexFor(QString::fromLatin1(c.location), tabs);
        // Has to be an ASSERT: it leaves the test on -1, which would otherwise index the list out
        // of range on the next line.
        ASSERT_GE(at, 0) << c.location;
        EXPECT_EQ(tabs[at].label, QString::fromLatin1(c.tab)) << c.location;
    }
    // A tab missing from the list gives -1.
    EXPECT_EQ(PhoneTab::indexFor("/pad", {PhoneTab::home(), PhoneTab::remote()}), 1);
    // "/me" does not fall back to Home the way "/pad" does above; its tab is simply absent from
    // this list.
    EXPECT_EQ(PhoneTab::indexFor("/me", {PhoneTab::home()}), -1);
}

TEST(PhoneTabs, BadgesFollowDownloadsAndRequests)
{
    // The arguments after the tab are the download count, whether the social features are on, and
    // the request count. 3 and 5 differ so that a mix-up shows.
    EXPECT_EQ(phone::badgeFor(PhoneTab::downloads(), 3, false, 5), 3);
    EXPECT_EQ(phone::badgeFor(PhoneTab::downloads(), 0, true, 5), 0);
    EXPECT_EQ(phone::badgeFor(PhoneTab::you(), 3, true, 5), 5);
    // Without the social features the requests never show.
    EXPECT_EQ(phone::badgeFor(PhoneTab::you(), 3, false, 5), 0);
    EXPECT_EQ(phone::badgeFor(PhoneTab::home(), 3, true, 5), 0);
    EXPECT_EQ(phone::badgeFor(PhoneTab::remote(), 3, true, 5), 0);
}

TEST(PhoneTabs, AccountNameFallsBackToYou)
{
    EXPECT_EQ(phone::accountName("Olive", "olive"), "Olive");
    // The display name wins, then the username, and the fixed word is used only when both are
    // empty.
    EXPECT_EQ(phone::accountName("", "olive"), "olive");
    EXPECT_EQ(phone::accountName("", ""), "You");
}

QStringList meRowTitles(const QVariant& group)
{
    QStringList out;
    for (const QVariant& row : group.toList())
        out << row.toMap().value("title").toString();
    return out;
}

TEST(MeRows, RemoteAndAdminByCondition)
{
    const QVariantList member = phone::meGroups(false, false);
    ASSERT_EQ(member.size(), 4);
    EXPECT_EQ(meRowTitles(member[0]), (QStringList{"Watch Together", "Coming Up and movie nights"}));
    EXPECT_EQ(meRowTitles(member[2]), (QStringList{"Settings"}));

    const QVariantList owner = phone::meGroups(true, true);
    QStringList all;
    // Joins the groups into one list, so the conditional rows are checked for their place among
    // the fixed ones.
    for (const QVariant& g : owner)
        all << meRowTitles(g);
    EXPECT_EQ(all, (QStringList{"Watch Together", "Coming Up and movie nights", "Remote", "My List",
                                "TV Shows", "Movies", "Requests", "Admin", "Settings",
                                "Sign out of Ombla"}));
    // Only the two pages that open on top of the "You" page are pushed.
    QStringList onTop;
    for (const QVariant& g : owner)
        for (const QVariant& row : g.toList())
            if (row.toMap().value("onTop").toBool())
                onTop << row.toMap().value("route").toString();
    EXPECT_EQ(onTop, (QStringList{"/together", "/admin"}));
}

} // namespace
