/*
 * Checks how an address becomes a page, when it is redirected, and how a stack of such pages
 * behaves under navigation. Two table-driven tests call matchRoute and redirectFor directly,
 * without a router. The later tests drive a Router through go, push, replace, pop and refresh, and
 * give it a lambda that supplies the RedirectInputs whenever it asks. Whether a screen was kept or
 * rebuilt is read from uid values, which exist both on an entry and on the pages inside it.
 */
#include "nav/router.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// One address with the page it must match. Just the listed args are looked up in the result. An
// empty QVariant among them means the page has no usable value: QVariantMap::value returns an
// empty QVariant for a missing key too, so the comparison accepts both forms.
struct RouteCase
{
    const char* address;
    const char* screen;
    // Empty for a page that stands without a shell, such as the player; otherwise the shell that
    // frames it, "tv" or "desktop".
    const char* shell;
    QVariantMap args;
    // The part of the address that tells two pages of the same screen apart. It can be the full
    // address ("/recap?year=2025"), a piece of it ("12" for "/title/12") or empty, as for
    // "/search", where a changed query is still the same screen.
    const char* key;
    // Expected true for the addresses below "/admin" and for "/search", false for "/admin" itself.
    bool instant;
};

// The table also pins down how arguments are parsed. A query number that does not parse becomes an
// empty QVariant ("year=soon"), while some path ids fall back to 0 ("/trips/abc", "/companion/tv",
// "/admin/title/x"). Flags count only when they are exactly "1", so "together=true" gives false.
// In a search, "+" is read as a space, and a missing q gives empty text instead of an empty
// QVariant.
TEST(RouteTable, PathsGiveScreensArgumentsAndKeys)
{
    // clang-format off
    const RouteCase cases[] = {
        {"/login", "LoginScreen", "", {}, "", false},
        {"/setup", "SetupScreen", "", {}, "", false},
        {"/welcome", "WelcomeScreen", "", {}, "", false},
        {"/recap?year=2025", "RecapScreen", "", {{"year", qint64(2025)}}, "/recap?year=2025", false},
        {"/recap?year=soon", "RecapScreen", "", {{"year", QVariant()}}, "/recap?year=soon", false},
        {"/recap", "RecapScreen", "", {{"year", QVariant()}}, "/recap", false},
        {"/admin", "AdminScreen", "", {{"page", "overview"}}, "", false},
        {"/admin/avatars", "AdminScreen", "", {{"page", "packs"}, {"segment", "avatars"}}, "", true},
        {"/admin/nothing", "AdminScreen", "", {{"page", "overview"}, {"segment", "nothing"}}, "", true},
        {"/admin/title", "AdminScreen", "", {{"page", "overview"}, {"segment", "title"}}, "", true},
        {"/admin/title/7", "AdminScreen", "", {{"page", "overview"}, {"titleId", qint64(7)}}, "", true},
        {"/admin/title/x", "AdminScreen", "", {{"page", "overview"}, {"titleId", qint64(0)}}, "", true},
        {"/play/42?start=12.5&together=1", "PlayerScreen", "",
         {{"mediaFileId", qint64(42)}, {"start", 12.5}, {"together", true}}, "/play/42?start=12.5&together=1", false},
        {"/play/42?together=true", "PlayerScreen", "",
         {{"mediaFileId", qint64(42)}, {"start", QVariant()}, {"together", false}}, "/play/42?together=true", false},
        {"/companion/3", "CompanionScreen", "", {{"device", qint64(3)}}, "/companion/3", false},
        {"/companion/tv", "CompanionScreen", "", {{"device", qint64(0)}}, "/companion/tv", false},
        {"/scan", "ScanScreen", "", {}, "", false},
        {"/remote", "RemoteScreen", "", {}, "", false},
        {"/tv", "TvWhoScreen", "", {}, "", false},
        {"/tv/add", "TvAddProfileScreen", "", {}, "", false},
        {"/tv/home", "TvHomeScreen", "tv", {}, "", false},
        {"/tv/search", "TvSearchScreen", "tv", {}, "", false},
        {"/tv/library", "TvLibraryScreen", "tv", {}, "", false},
        {"/tv/together", "TvTogetherScreen", "tv", {}, "", false},
        {"/tv/me", "TvSettingsScreen", "tv", {}, "", false},
        {"/tv/remote-setup", "TvRemoteSetupScreen", "tv", {}, "", false},
        {"/tv/title/9?play=3", "TvTitleScreen", "tv",
         {{"id", qint64(9)}, {"play", qint64(3)}, {"episode", QVariant()}}, "/tv/title/9?play=3", false},
        {"/tv/title/9?episode=4&play=x", "TvTitleScreen", "tv",
         {{"id", qint64(9)}, {"play", QVariant()}, {"episode", qint64(4)}}, "/tv/title/9?episode=4&play=x", false},
        {"/together?date=1", "TogetherLobbyScreen", "", {{"fromDate", true}}, "/together?date=1", false},
        {"/together?date=true", "TogetherLobbyScreen", "", {{"fromDate", false}}, "/together?date=true", false},
        {"/", "HomeScreen", "desktop", {}, "", false},
        {"/shows", "BrowseScreen", "desktop", {{"kind", "show"}}, "shows", false},
        {"/movies", "BrowseScreen", "desktop", {{"kind", "movie"}}, "movies", false},
        {"/downloads", "DownloadsScreen", "desktop", {}, "", false},
        {"/coming-up", "ScheduleScreen", "desktop", {}, "", false},
        {"/requests?tab=ready", "RequestsScreen", "desktop", {{"tab", "ready"}}, "ready", false},
        {"/requests", "RequestsScreen", "desktop", {{"tab", QVariant()}}, "", false},
        {"/list", "WatchlistScreen", "desktop", {}, "", false},
        {"/badges", "BadgesScreen", "desktop", {}, "", false},
        {"/scrapbook?year=2024", "ScrapbookScreen", "desktop", {{"year", qint64(2024)}}, "", false},
        {"/settings", "SettingsScreen", "desktop", {}, "", false},
        {"/settings/diagnostics", "DiagnosticsScreen", "desktop", {}, "", false},
        {"/trips", "TripsScreen", "desktop", {}, "", false},
        {"/trips/17", "TripScreen", "desktop", {{"id", qint64(17)}}, "trip-17", false},
        {"/trips/abc", "TripScreen", "desktop", {{"id", qint64(0)}}, "trip-abc", false},
        {"/profile", "ProfileScreen", "desktop", {}, "", false},
        {"/me", "MeScreen", "desktop", {}, "", false},
        {"/pad", "PhoneRemoteScreen", "desktop", {}, "", false},
        {"/people", "PeopleScreen", "desktop", {}, "", false},
        {"/search?q=star+wars", "SearchScreen", "desktop", {{"q", "star wars"}}, "", true},
        {"/search", "SearchScreen", "desktop", {{"q", ""}}, "", true},
        {"/title/12", "TitleScreen", "desktop", {{"id", qint64(12)}}, "12", false},
        {"/title/12/", "TitleScreen", "desktop", {{"id", qint64(12)}}, "12", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        const RoutePage page = matchRoute(QString::fromLatin1(c.address));
        EXPECT_EQ(page.screen, QString::fromLatin1(c.screen)) << c.address;
        EXPECT_EQ(page.shell, QString::fromLatin1(c.shell)) << c.address;
        EXPECT_EQ(page.key, QString::fromLatin1(c.key)) << c.address;
        EXPECT_EQ(page.instant, c.instant) << c.address;
        for (auto it = c.args.begin(); it != c.args.end(); ++it)
            EXPECT_EQ(page.args.value(it.key()), it.value())
                << c.address << " " << it.key().toStdString();
        EXPECT_FALSE(page.notFound) << c.address;
    }
    // Title and play ids must be numeric for the route to match at all, unlike the trip ids above
    // that fall back to 0. Surplus segments fail as well ("/movies/1", "/admin/title/7/8"), and
    // "/Title/1" shows that case matters. A trailing slash is tolerated, as "/title/12/" in the
    // table shows.
    for (const char* missing : {"/nowhere", "/title/abc", "/play/x", "/title", "/tv/title/x",
                                "/movies/1", "/admin/title/7/8", "/Title/1"})
        EXPECT_TRUE(matchRoute(QString::fromLatin1(missing)).notFound) << missing;
}

// A path and the inputs it is judged under. The name is printed on failure, because several cases
// share the same path and differ just in their inputs.
struct RedirectCase
{
    const char* name;
    const char* path;
    RedirectInputs in;
    const char* expected; // nullptr: stays
};

// The cases overlap on purpose to fix which rule wins. "/play/4" stays on an unlocked TV but goes
// to "/tv" on a locked one, so the lock outranks the list of pages a TV may show. A locked TV with
// nobody signed in and no couch profiles goes to "/login", so the missing sign-in outranks the
// lock.
TEST(Redirect, SignInAndTvRules)
{
    // Default inputs stand for signed out, outside TV mode.
    RedirectInputs out{};
    RedirectInputs in{.signedIn = true};
    // signedIn keeps its default here, so without busy the path "/" would lead to "/login", as in
    // the first case.
    RedirectInputs busy{.busy = true};
    RedirectInputs tvIn{.signedIn = true, .tvActive = true};
    // Couch profiles change where a signed-out TV goes: to "/tv" with them, to "/login" without
    // them.
    RedirectInputs tvOutProfiles{.tvActive = true, .couchProfiles = true};
    RedirectInputs tvOutNone{.tvActive = true};
    RedirectInputs tvLocked{.signedIn = true, .tvActive = true, .tvLocked = true};
    RedirectInputs tvLockedOut{.tvActive = true, .tvLocked = true};
    // welcomeFrom changes the target of a signed-in visit to "/login" from "/" to "/welcome".
    RedirectInputs welcome{.signedIn = true, .welcomeFrom = true};
    const RedirectCase cases[] = {
        {"signed out home", "/", out, "/login"},
        {"signed out setup stays", "/setup", out, nullptr},
        {"signed out login stays", "/login", out, nullptr},
        {"profile switch does not bounce", "/", busy, nullptr},
        {"signed in login", "/login", in, "/"},
        {"signed in login after invite", "/login", welcome, "/welcome"},
        {"tv people", "/people", tvIn, "/tv/home"},
        {"tv admin page", "/admin/logs", tvIn, "/tv/home"},
        {"tv together stays", "/together", tvIn, nullptr},
        {"tv play stays", "/play/4", tvIn, nullptr},
        {"tv page stays", "/tv/home", tvIn, nullptr},
        {"tv signed out with profiles", "/", tvOutProfiles, "/tv"},
        {"tv signed out add stays", "/tv/add", tvOutProfiles, nullptr},
        {"tv signed out no profiles", "/", tvOutNone, "/login"},
        {"locked tv home", "/tv/home", tvLocked, "/tv"},
        {"locked tv player", "/play/4", tvLocked, "/tv"},
        {"locked tv desktop page", "/together", tvLocked, "/tv"},
        {"locked tv who stays", "/tv", tvLocked, nullptr},
        {"locked tv add stays", "/tv/add", tvLocked, nullptr},
        {"locked tv signed out signs in", "/", tvLockedOut, "/login"},
        {"tv page outside tv, signed in", "/tv/title/3", in, "/"},
        {"tv page outside tv, signed out", "/tv/title/3", out, "/login"},
    };
    for (const auto& c : cases) {
        const auto got = redirectFor(QString::fromLatin1(c.path), c.in);
        // A null expected must be compared with std::nullopt. Passing it through fromLatin1 would
        // give a null QString, which is a redirect to an empty address and not the same as
        // staying.
        if (c.expected)
            EXPECT_EQ(got, QString::fromLatin1(c.expected)) << c.name;
        else
            EXPECT_EQ(got, std::nullopt) << c.name;
    }
}

TEST(Router, GoPushPopAndRefreshFollowTheRedirect)
{
    RedirectInputs state{.signedIn = false};
    // The lambda captures state by reference, so the later writes to state are what the router
    // reads on its next look at the inputs.
    Router router([&] { return state; });
    EXPECT_EQ(router.location(), QStringLiteral("/login"))
        << "a signed-out start lands on the sign-in page";
    state.signedIn = true;
    // No navigation has happened since the sign-in, so refresh() is what applies the rules again
    // to the page already showing. "/login" with a signed-in user then leads to "/".
    router.refresh();
    EXPECT_EQ(router.location(), QStringLiteral("/"));
    router.push(QStringLiteral("/title/5"));
    EXPECT_EQ(router.depth(), 2);
    router.go(QStringLiteral("/movies"));
    EXPECT_EQ(router.depth(), 1) << "go replaces the stack";
    // The stack is now "/movies" and "/admin". The first pop removes "/admin" and returns true;
    // the second finds a single page and returns false.
    router.push(QStringLiteral("/admin"));
    EXPECT_TRUE(router.pop());
    EXPECT_FALSE(router.pop()) << "the last page stays";
    // A redirect applies to the target of go as well: with the TV active, "/people" ends at
    // "/tv/home".
    state.tvActive = true;
    router.go(QStringLiteral("/people"));
    EXPECT_EQ(router.location(), QStringLiteral("/tv/home"));
}

} // namespace

namespace {

// What one navigation does to the identity of the page on top.
struct IdentityCase
{
    const char* from;
    const char* to;
    bool sameScreen; // the view updates the screen in place
};

// The outcome follows from the keys matchRoute gives. "/title/1" and "/title/2" have keys "1" and
// "2", so the second builds a fresh screen, while both searches have an empty key and share one.
// "/shows" and "/movies" use the same BrowseScreen yet differ by key. "/trips/abc" and
// "/trips/abd" both parse to id 0, but their keys "trip-abc" and "trip-abd" still separate them.
TEST(Router, ScreenKeysDecideWhetherANewAddressBuildsAFreshScreen)
{
    const RedirectInputs signedIn{.signedIn = true};
    const IdentityCase cases[] = {
        {"/title/1", "/title/2", false},
        {"/title/1", "/title/1", true},
        {"/search?q=a", "/search?q=b", true},
        {"/scrapbook?year=2024", "/scrapbook?year=2025", true},
        {"/recap?year=2024", "/recap?year=2025", false},
        {"/requests?tab=a", "/requests?tab=b", false},
        {"/shows", "/movies", false},
        {"/trips/abc", "/trips/abd", false},
    };
    for (const auto& c : cases) {
        // Each case gets its own router, so no page left by an earlier case can affect the uid
        // comparison.
        Router router([&] { return signedIn; });
        router.go(QString::fromLatin1(c.from));
        // Taken before the second go, because the old uid values are needed after the stack has
        // been replaced.
        const auto before = router.entries();
        router.go(QString::fromLatin1(c.to));
        const auto after = router.entries();
        ASSERT_EQ(after.size(), 1) << c.to;
        EXPECT_EQ(after[0].pages.back().uid == before[0].pages.back().uid, c.sameScreen)
            << c.from << " -> " << c.to;
        // The "/recap" pages have no shell, so there is no frame to keep and their entry uid is
        // not compared.
        if (!after[0].shell.isEmpty()) {
            EXPECT_EQ(after[0].uid, before[0].uid) << "the shell's frame stays: " << c.to;
        }
        // The location must follow the new address even when the screen was kept, since that is
        // how the screen in place gets its new query.
        EXPECT_EQ(router.pages().back().location, QString::fromLatin1(c.to));
    }
}

// Only the top page changes. The pop at the end has to show "/title/5", which proves that
// "/play/5" was not left underneath its replacement.
TEST(Router, ReplaceSwapsTheTopPageForAFreshScreenAndKeepsTheDepth)
{
    const RedirectInputs signedIn{.signedIn = true};
    Router router([&] { return signedIn; });
    router.go(QStringLiteral("/title/5"));
    router.push(QStringLiteral("/play/5?start=0"));
    const int uid = router.pages().back().uid;
    router.replace(QStringLiteral("/play/6?start=0"));
    EXPECT_EQ(router.depth(), 2) << "a replacement, not a second push";
    EXPECT_EQ(router.location(), QStringLiteral("/play/6?start=0"));
    EXPECT_NE(router.pages().back().uid, uid) << "a new screen with a new state";
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.location(), QStringLiteral("/title/5"));
}

// Follows the two levels of the stack: entries sit in the root navigator, and a shell entry holds
// its own pages. The entry count goes from 1 to 2 with "/admin", back to 1 after the pop, stays 1
// while "/title/5" becomes the second page inside the shell, and reaches 3 with the player and the
// lobby.
TEST(Router, PagesAboveAShellAndInsideItThenBack)
{
    const RedirectInputs signedIn{.signedIn = true};
    Router router([&] { return signedIn; });
    router.go(QStringLiteral("/"));
    const auto home = router.entries();
    ASSERT_EQ(home.size(), 1);
    EXPECT_EQ(home[0].shell, QStringLiteral("desktop"));

    // A top-level page sits in the root navigator above the whole shell.
    router.push(QStringLiteral("/admin"));
    auto entries = router.entries();
    ASSERT_EQ(entries.size(), 2);
    // Covering the shell must not rebuild it, so its entry keeps the uid it had before the push.
    EXPECT_EQ(entries[0].uid, home[0].uid);
    EXPECT_EQ(entries[1].shell, QString());
    EXPECT_EQ(entries[1].pages.front().screen, QStringLiteral("AdminScreen"));
    EXPECT_TRUE(router.pop());
    entries = router.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].uid, home[0].uid) << "back shows the same shell";
    EXPECT_EQ(entries[0].pages.front().uid, home[0].pages.front().uid)
        << "and the same home screen";

    // A shell page pushed from inside the shell stacks in the shell's own
    // navigator.
    router.push(QStringLiteral("/title/5"));
    entries = router.entries();
    ASSERT_EQ(entries.size(), 1);
    ASSERT_EQ(entries[0].pages.size(), 2);
    EXPECT_EQ(entries[0].uid, home[0].uid);
    EXPECT_EQ(router.matchedLocation(), QStringLiteral("/title/5"));

    // The player covers the shell; a lobby pushed above it too.
    router.push(QStringLiteral("/play/42?start=12.5&together=1"));
    router.push(QStringLiteral("/together?date=1"));
    // One shell entry holding home and the title page, then the player and the lobby as an entry
    // each.
    EXPECT_EQ(router.entries().size(), 3);
    EXPECT_TRUE(router.pop());
    // matchedLocation leaves out the query, while location keeps the address as it was pushed.
    EXPECT_EQ(router.matchedLocation(), QStringLiteral("/play/42"));
    EXPECT_EQ(router.location(), QStringLiteral("/play/42?start=12.5&together=1"));
}

TEST(Router, RedirectsThatDisagreeStopAtTheLimit)
{
    // Inputs that flip on every read would bounce between two rules forever.
    int reads = 0;
    Router router([&] {
        // Odd reads report signed out and even reads signed in. Signed out, "/" asks for "/login";
        // signed in, "/login" asks for "/", so the two rules can contradict each other from one
        // read to the next.
        ++reads;
        return RedirectInputs{.signedIn = reads % 2 == 0};
    });
    // Restarting the counter keeps reads made before this point out of the bound checked below.
    reads = 0;
    router.go(QStringLiteral("/login"));
    EXPECT_LE(reads, 9);
    EXPECT_FALSE(router.location().isEmpty());
}

} // namespace
