#include "app/router.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

struct RouteCase
{
    const char* address;
    const char* screen;
    const char* shell;
    QVariantMap args;
    const char* key;
    bool instant;
};

TEST(RouteTable, PathsGiveScreensArgumentsAndKeys)
{
    const RouteCase cases[] = {
        {"/", "HomeScreen", "desktop", {}, "", false},
        {"/movies", "BrowseScreen", "desktop", {{"kind", "movie"}}, "movies", false},
        {"/play/42?start=12.5&together=1",
         "PlayerScreen",
         "",
         {{"mediaFileId", qint64(42)}, {"start", 12.5}, {"together", true}},
         "/play/42?start=12.5&together=1",
         false},
        {"/play/42?together=true",
         "PlayerScreen",
         "",
         {{"mediaFileId", qint64(42)}, {"start", QVariant()}, {"together", false}},
         "/play/42?together=true",
         false},
        {"/admin/avatars",
         "AdminScreen",
         "",
         {{"page", "packs"}, {"segment", "avatars"}},
         "",
         true},
        {"/admin/nothing",
         "AdminScreen",
         "",
         {{"page", "overview"}, {"segment", "nothing"}},
         "",
         true},
        {"/admin/title", "AdminScreen", "", {{"page", "overview"}, {"segment", "title"}}, "", true},
        {"/admin/title/7",
         "AdminScreen",
         "",
         {{"page", "overview"}, {"titleId", qint64(7)}},
         "",
         true},
        {"/trips/abc", "TripScreen", "desktop", {{"id", qint64(0)}}, "trip-abc", false},
        {"/recap?year=2025",
         "RecapScreen",
         "",
         {{"year", qint64(2025)}},
         "/recap?year=2025",
         false},
        {"/recap?year=soon", "RecapScreen", "", {{"year", QVariant()}}, "/recap?year=soon", false},
        {"/search?q=star+wars", "SearchScreen", "desktop", {{"q", "star wars"}}, "", true},
        {"/search", "SearchScreen", "desktop", {{"q", ""}}, "", true},
        {"/requests?tab=ready", "RequestsScreen", "desktop", {{"tab", "ready"}}, "ready", false},
        {"/tv/title/9?play=3",
         "TvTitleScreen",
         "tv",
         {{"id", qint64(9)}, {"play", qint64(3)}, {"episode", QVariant()}},
         "/tv/title/9?play=3",
         false},
        {"/title/12", "TitleScreen", "desktop", {{"id", qint64(12)}}, "12", false},
        {"/together?date=1",
         "TogetherLobbyScreen",
         "",
         {{"fromDate", true}},
         "/together?date=1",
         false},
    };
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
    for (const char* missing : {"/nowhere", "/title/abc", "/play/x", "/title"})
        EXPECT_TRUE(matchRoute(QString::fromLatin1(missing)).notFound) << missing;
}

struct RedirectCase
{
    const char* name;
    const char* path;
    RedirectInputs in;
    const char* expected; // nullptr: stays
};

TEST(Redirect, SignInAndTvRules)
{
    RedirectInputs out{};
    RedirectInputs in{.signedIn = true};
    RedirectInputs busy{.busy = true};
    RedirectInputs tvIn{.signedIn = true, .tvActive = true};
    RedirectInputs tvOutProfiles{.tvActive = true, .couchProfiles = true};
    RedirectInputs tvOutNone{.tvActive = true};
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
        {"tv page outside tv, signed in", "/tv/title/3", in, "/"},
        {"tv page outside tv, signed out", "/tv/title/3", out, "/login"},
    };
    for (const auto& c : cases) {
        const auto got = redirectFor(QString::fromLatin1(c.path), c.in);
        if (c.expected)
            EXPECT_EQ(got, QString::fromLatin1(c.expected)) << c.name;
        else
            EXPECT_EQ(got, std::nullopt) << c.name;
    }
}

TEST(Router, GoPushPopAndRefreshFollowTheRedirect)
{
    RedirectInputs state{.signedIn = false};
    Router router([&] { return state; });
    EXPECT_EQ(router.location(), QStringLiteral("/login"))
        << "a signed-out start lands on the sign-in page";
    state.signedIn = true;
    router.refresh();
    EXPECT_EQ(router.location(), QStringLiteral("/"));
    router.push(QStringLiteral("/title/5"));
    EXPECT_EQ(router.depth(), 2);
    router.go(QStringLiteral("/movies"));
    EXPECT_EQ(router.depth(), 1) << "go replaces the stack";
    router.push(QStringLiteral("/admin"));
    EXPECT_TRUE(router.pop());
    EXPECT_FALSE(router.pop()) << "the last page stays";
    state.tvActive = true;
    router.go(QStringLiteral("/people"));
    EXPECT_EQ(router.location(), QStringLiteral("/tv/home"));
}

} // namespace
