// The profile's links, streak line and role chip, and the account menu's
// entries and dot, as one table of who is signed in and what the server
// offers; then what this build leaves out until the pages exist.

#include "ui/people/profile_rules.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Every place the rules can lead to, as once all of them exist.
const QSet<QString>& everyProfileTarget()
{
    static const QSet<QString> all = {"people", "badges", "recap", "scrapbook",
                                      "trips",  "remote", "admin", "tv"};
    return all;
}

// The count is written only when it is above zero, so "people(2)" checks the row and its number in
// one string, and "people" means that nobody is waiting.
QStringList rowIds(const QList<ProfileRow>& rows)
{
    QStringList out;
    for (const ProfileRow& r : rows)
        out << r.id + (r.count > 0 ? QStringLiteral("(%1)").arg(r.count) : QString());
    return out;
}

models::Streak weeksOf(qint64 weeks, bool thisWeek, qint64 best = 6)
{
    models::Streak s;
    s.weeks = weeks;
    s.thisWeek = thisWeek;
    s.best = best;
    return s;
}

TEST(ProfileRules, LinksFollowTheirConditions)
{
    // Only signedIn is set, so the other facts keep their defaults. The badges flag is on by
    // default, which is why "badges" shows up in the plain case.
    const ProfileFacts member{.signedIn = true};
    struct Case
    {
        const char* name;
        ProfileFacts facts;
        QStringList rows;
    };
    // Edits a copy, so a case starts from the plain member and names only what differs.
    auto with = [&member](auto edit) {
        ProfileFacts f = member;
        edit(f);
        return f;
    };
    // Trips need the server to have them and, besides that, a joined trip or an admin; neither
    // condition is enough alone. Incoming requests count only with the social features on. The
    // remote row goes away in the phone layout, where the tab bar has a Remote tab of its own.
    const std::vector<Case> cases = {
        {"a member on a plain server", member, {"badges", "scrapbook"}},
        {"social with two waiting",
         with([](auto& f) {
             f.social = true;
             f.incoming = 2;
         }),
         {"people(2)", "badges", "scrapbook"}},
        {"social, nobody waiting",
         with([](auto& f) { f.social = true; }),
         {"people", "badges", "scrapbook"}},
        {"requests without social", with([](auto& f) { f.incoming = 3; }), {"badges", "scrapbook"}},
        {"badges off", with([](auto& f) { f.badgesFlag = false; }), {"scrapbook"}},
        {"a recap year",
         with([](auto& f) { f.recapYear = true; }),
         {"badges", "recap", "scrapbook"}},
        {"trips, only declined",
         with([](auto& f) { f.tripsAvailable = true; }),
         {"badges", "scrapbook"}},
        {"trips, one joined",
         with([](auto& f) {
             f.tripsAvailable = true;
             f.joinedTrip = true;
         }),
         {"badges", "scrapbook", "trips"}},
        {"trips, an admin",
         with([](auto& f) {
             f.tripsAvailable = true;
             f.admin = true;
         }),
         {"badges", "scrapbook", "trips"}},
        {"no trips on the server, an admin",
         with([](auto& f) {
             f.admin = true;
             f.joinedTrip = true;
         }),
         {"badges", "scrapbook"}},
        {"remote",
         with([](auto& f) { f.remoteSupported = true; }),
         {"badges", "scrapbook", "remote"}},
        {"remote in the phone layout",
         with([](auto& f) {
             f.remoteSupported = true;
             f.phoneLayout = true;
         }),
         {"badges", "scrapbook"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowIds(profileExtras(c.facts, everyProfileTarget())), c.rows) << c.name;

    ProfileFacts recap = with([](auto& f) { f.recapYear = true; });
    // Captures the facts by reference, so the change to recapSolo below is seen by the next call.
    // It returns a copy of the row, since the list it comes from is gone after the call. Index 1
    // is the recap, right after the badges.
    auto recapRow = [&recap]() { return profileExtras(recap, everyProfileTarget())[1]; };
    EXPECT_EQ(recapRow().title, "Our Year");
    recap.recapSolo = true;
    EXPECT_EQ(recapRow().title, "Your Year");
    EXPECT_TRUE(recapRow().onTop) << "the recap opens on top of the profile";

    const auto all = profileExtras(with([](auto& f) {
                                       f.social = true;
                                       f.recapYear = true;
                                       f.tripsAvailable = true;
                                       f.admin = true;
                                       f.remoteSupported = true;
                                   }),
                                   everyProfileTarget());
    QStringList routes;
    // The "^" marks a route that opens on top of the profile, so one list checks order, route and
    // way of opening.
    for (const ProfileRow& r : all)
        routes << r.route + (r.onTop ? "^" : "");
    EXPECT_EQ(routes,
              (QStringList{"/people", "/badges", "/recap^", "/scrapbook", "/trips", "/remote^"}));
    EXPECT_EQ(all.front().title, "Your people");
}

TEST(ProfileRules, StreakLineRoleChipAndDot)
{
    struct Case
    {
        const char* name;
        bool flag;
        std::optional<models::Streak> streak;
        std::optional<QString> text;
    };
    // A run of 0 weeks gives no line even when this week counts, and neither does a streak that
    // has not arrived. The flag hides the line whatever the streak holds.
    const std::vector<Case> cases = {
        {"counted this week", true, weeksOf(3, true),
         QStringLiteral("This week counts. Best: 6 weeks")},
        {"not yet this week", true, weeksOf(1, false, 1),
         QStringLiteral("Watch together this week to keep it going. Best: 1 weeks")},
        {"no week in a row", true, weeksOf(0, true), std::nullopt},
        {"flag off", false, weeksOf(3, true), std::nullopt},
        {"no value yet", true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        ProfileFacts f{.signedIn = true, .streaksFlag = c.flag};
        f.streak = c.streak;
        EXPECT_EQ(profileStreakText(f), c.text) << c.name;
    }

    for (const char* role : {"owner", "admin", "guest"})
        EXPECT_TRUE(roleChipShown(QString::fromLatin1(role))) << role;
    EXPECT_FALSE(roleChipShown(QStringLiteral("member")));

    // The dot needs both the social features and at least one incoming request.
    EXPECT_TRUE(peopleDotShown({.social = true, .incoming = 1}));
    EXPECT_FALSE(peopleDotShown({.social = true, .incoming = 0}));
    EXPECT_FALSE(peopleDotShown({.social = false, .incoming = 4})) << "no dot without social";
}

TEST(ProfileRules, StreakChipWords)
{
    EXPECT_EQ(streakChipLabel(1, std::nullopt), "1 week");
    EXPECT_EQ(streakChipLabel(3, QStringLiteral("Movie club")), "3 weeks with Movie club");
    // An empty name is treated like no name, so no dangling "with" is left behind.
    EXPECT_EQ(streakChipLabel(0, QString()), "0 weeks");
    // The sizes fit 16 plus 0.9 for each week: 16.9 for one week and 16 + 26 * 0.9 = 39.4 for 26.
    // Longer runs stay at that size, as 30 weeks show.
    EXPECT_DOUBLE_EQ(streakFlameSize(1), 16.9);
    EXPECT_DOUBLE_EQ(streakFlameSize(26), streakFlameSize(30));
    EXPECT_NEAR(streakFlameSize(30), 39.4, 1e-9);
    // The best value is printed as stored, here 1 beside a current run of 2; it is not raised to
    // match.
    EXPECT_EQ(streakChipTooltip(weeksOf(2, true, 1)), "This week counts. Best streak: 1 weeks");
    EXPECT_EQ(streakChipTooltip(weeksOf(2, false, 4)),
              "Watch together this week to keep it going. Best: 4");
}

// The second argument is the week for which the chip last bumped. The result is the week to
// remember next, or no value when it should stay still.
TEST(ProfileRules, TheChipBumpsOncePerCountedWeek)
{
    models::Streak s = weeksOf(3, true);
    EXPECT_EQ(streakBumpWeek(s, std::nullopt), std::nullopt) << "no week end";
    // The offset is there on purpose. 01:00 at +01:00 is midnight UTC, and the result is always
    // written in UTC with milliseconds, so the same week compares equal as a string whichever
    // offset it came with.
    s.weekEndsAt = QDateTime::fromString("2030-01-06T01:00:00+01:00", Qt::ISODate);
    EXPECT_EQ(streakBumpWeek(s, std::nullopt), "2030-01-06T00:00:00.000Z");
    EXPECT_EQ(streakBumpWeek(s, QStringLiteral("2030-01-06T00:00:00.000Z")), std::nullopt)
        << "already bumped";
    EXPECT_EQ(streakBumpWeek(s, QStringLiteral("2029-12-30T00:00:00.000Z")),
              "2030-01-06T00:00:00.000Z")
        << "a new week";
    // The week end is known and nothing was bumped before, yet an uncounted week gives nothing;
    // the bump waits until the week counts.
    s.thisWeek = false;
    EXPECT_EQ(streakBumpWeek(s, std::nullopt), std::nullopt) << "not counted yet";
}

TEST(ProfileRules, MenuEntriesInOrder)
{
    // Dividers are entries with an empty value. They are written as "--" so that their places are
    // checked along with the real entries.
    auto values = [](const QList<AccountMenuEntry>& entries) {
        QStringList out;
        for (const AccountMenuEntry& e : entries)
            out << (e.value.isEmpty() ? QStringLiteral("--") : e.value);
        return out;
    };
    // The arguments are the admin right, the label of a ready update if there is one, and the
    // places that exist.
    const auto full =
        accountMenuEntries(true, QStringLiteral("Restart to update 1.5.0"), everyProfileTarget());
    EXPECT_EQ(values(full),
              (QStringList{"profile", "--", "update", "settings", "admin", "tv", "--", "signout"}));
    // The update entry takes its label straight from the argument. Index 2 follows from the
    // profile entry and the divider before it.
    EXPECT_EQ(full[2].label, "Restart to update 1.5.0");
    EXPECT_EQ(full[5].label, "TV mode");
    EXPECT_EQ(full.back().label, "Sign out of Ombla");
    EXPECT_EQ(values(accountMenuEntries(false, std::nullopt, everyProfileTarget())),
              (QStringList{"profile", "--", "settings", "tv", "--", "signout"}))
        << "no admin right, no ready update";
}

TEST(ProfileRules, PlacesStillToComeAreLeftOut)
{
    // The profile offers the pages this build has (the people, badges, recap,
    // scrapbook, trips and remote pages); the menu has the admin panel and TV mode.
    const ProfileFacts everything{.signedIn = true,
                                  .social = true,
                                  .recapYear = true,
                                  .tripsAvailable = true,
                                  .admin = true,
                                  .remoteSupported = true};
    // Called without a set of targets, so the default, the pages of this build, decides. A page
    // added to or taken from that default shows up here and not in the tests above.
    EXPECT_EQ(rowIds(profileExtras(everything)),
              (QStringList{"people", "badges", "recap", "scrapbook", "trips", "remote"}));
    QStringList menu;
    for (const AccountMenuEntry& e : accountMenuEntries(true, std::nullopt))
        menu << e.value;
    // The values are compared raw here, so the two dividers appear as empty strings. With no
    // update label there is no update entry, even for an admin.
    EXPECT_EQ(menu, (QStringList{"profile", "", "settings", "admin", "tv", "", "signout"}));
}

} // namespace
} // namespace ombla::test
