/*
 * Checks that one router object follows the app's state: changes of TV mode, sign-in and invite
 * arrival run the redirect again and move the current location. Small subclasses replace the real
 * state holders, giving a fixed first state from build, a set method for the test, or both. They
 * are installed with overrideWith, and a test casts holder() back to the subclass to drive it,
 * which is valid only where that override is in place. Queued work waits on a virtual scheduler
 * until runDue. The last tests cover how the root view publishes the matched location and how
 * admin page names are parsed.
 */
#include "account/auth_controller.h"
#include "app/root_view.h"
#include "core/scheduler.h"
#include "growth/growth_state.h"
#include "nav/admin_page.h"
#include "nav/route_location.h"
#include "nav/router_provider.h"
#include "tv/profiles.h"
#include "tv/tv_mode.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ombla;

namespace {

// TV mode as a test drives it.
class TestTvMode : public TvModeController
{
public:
    // build is inherited, so the first state is the real controller's and only later changes are
    // the test's.
    void set(bool active) { setState(TvModeState{active, false}); }
};

// The sign-in state as a test drives it.
class TestAuth : public AuthController
{
public:
    // Starts signed out without running the real controller's build, so no boot token or cached
    // user plays a part.
    AuthState build(reg::Ref&) override { return {}; }
    void set(std::optional<QString> token, bool busy = false)
    {
        // Begins from a blank state each time, so nothing from the previous sign-in carries over.
        AuthState next;
        next.token = std::move(token);
        next.busy = busy;
        setState(next);
    }
};

// The invite is there from the first read, which leaves signing in as the only step still missing.
class InvitedGrowth : public GrowthNotifier
{
public:
    GrowthState build(reg::Ref&) override
    {
        GrowthState invited;
        invited.welcomeFrom = QStringLiteral("invite");
        return invited;
    }
};

class TestProfiles : public ProfilesController
{
public:
    ProfilesState build(reg::Ref&) override
    {
        ProfilesState s;
        // Each literal must be one that fromJson accepts, because its result is dereferenced at
        // once.
        s.profiles = {*TvProfile::fromJson(Json{{"key", "u1"}, {"user", {{"id", 1}}}}),
                      *TvProfile::fromJson(Json{{"key", "u2"}, {"user", {{"id", 2}}}})};
        return s;
    }
};

// Without profiles the real profiles entry stays in use.
std::vector<reg::Override> _tvOverrides(bool profiles)
{
    std::vector<reg::Override> out;
    // The std::function return type turns the lambda's pointer to the subclass into the pointer to
    // the base class that the entry holds.
    out.push_back(
        reg::overrideWith(tvModeProvider, std::function<std::unique_ptr<TvModeController>()>(
                                              [] { return std::make_unique<TestTvMode>(); })));
    if (profiles)
        out.push_back(reg::overrideWith(profilesProvider,
                                        std::function<std::unique_ptr<ProfilesController>()>(
                                            [] { return std::make_unique<TestProfiles>(); })));
    return out;
}

TEST(RouterProvider, TvModeChangesMoveTheRouter)
{
    ScopedVirtualScheduler clock;
    reg::Registry registry(_tvOverrides(false));
    // Reading the entry creates the router, so it exists before the first change of state.
    Router* router = registry.read(routerProvider);
    EXPECT_EQ(router->location(), QStringLiteral("/login")) << "signed out";

    auto& tv = static_cast<TestTvMode&>(registry.holder(tvModeProvider));
    tv.set(true);
    // The move is checked only after the queued work has run.
    clock->runDue();
    EXPECT_EQ(router->location(), QStringLiteral("/tv"));
    EXPECT_EQ(router->pages().back().screen, QStringLiteral("TvWhoScreen"));

    tv.set(false);
    clock->runDue();
    EXPECT_EQ(router->location(), QStringLiteral("/login"));
    // Compares addresses, since a caller that keeps the pointer would be left behind by a new
    // router.
    EXPECT_EQ(registry.read(routerProvider), router) << "the router is never rebuilt";
}

TEST(RouterProvider, SavedCouchProfilesKeepSignedOutTvOnTheWhoScreen)
{
    ScopedVirtualScheduler clock;
    reg::Registry registry(_tvOverrides(true));
    Router* router = registry.read(routerProvider);
    static_cast<TestTvMode&>(registry.holder(tvModeProvider)).set(true);
    clock->runDue();
    // Signed out on a TV, an ordinary address is turned back to /tv, while /tv/add stays open so
    // that a profile can be added.
    router->go(QStringLiteral("/movies"));
    EXPECT_EQ(router->location(), QStringLiteral("/tv"));
    router->go(QStringLiteral("/tv/add"));
    EXPECT_EQ(router->location(), QStringLiteral("/tv/add"));
    // Asks the redirect rule directly, without moving the router: it returns the address to go to
    // instead.
    EXPECT_EQ(tvRedirect(registry, QStringLiteral("/people")), QStringLiteral("/tv"));
}

TEST(RouterProvider, SigningInAndOutRunsTheRedirectAgain)
{
    ScopedVirtualScheduler clock;
    reg::Registry registry(
        {reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                             [] { return std::make_unique<TestAuth>(); }))});
    Router* router = registry.read(routerProvider);
    auto& auth = static_cast<TestAuth&>(registry.holder(authProvider));
    EXPECT_EQ(router->location(), QStringLiteral("/login"));

    // Signing in while on /login leads to the home page.
    auth.set(QStringLiteral("t1"));
    EXPECT_EQ(router->location(), QStringLiteral("/"));
    router->push(QStringLiteral("/title/5"));

    // The short step of a profile switch has no token, but is busy.
    auth.set(std::nullopt, true);
    // With no token and busy false this would go to /login. Busy holds the redirect back, so the
    // pushed page and the one under it survive the switch.
    EXPECT_EQ(router->location(), QStringLiteral("/title/5"));
    EXPECT_EQ(router->depth(), 2);
    auth.set(QStringLiteral("t2"));
    EXPECT_EQ(router->location(), QStringLiteral("/title/5"));

    auth.set(std::nullopt);
    // No token and not busy is a real sign-out: the depth falls from 2 to 1, so going back cannot
    // reach the earlier account's page.
    EXPECT_EQ(router->location(), QStringLiteral("/login"));
    EXPECT_EQ(router->depth(), 1);
    router->go(QStringLiteral("/setup"));
    EXPECT_EQ(router->location(), QStringLiteral("/setup")) << "set-up is open while signed out";
}

TEST(RouterProvider, AnInviteArrivalLandsOnTheWelcomeScreen)
{
    ScopedVirtualScheduler clock;
    reg::Registry registry(
        {reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                             [] { return std::make_unique<TestAuth>(); })),
         reg::overrideWith(growthProvider, std::function<std::unique_ptr<GrowthNotifier>()>(
                                               [] { return std::make_unique<InvitedGrowth>(); }))});
    Router* router = registry.read(routerProvider);
    // The same step leads to "/" in the test above; here welcomeFrom is set, and the welcome
    // screen comes first.
    static_cast<TestAuth&>(registry.holder(authProvider)).set(QStringLiteral("t"));
    EXPECT_EQ(router->location(), QStringLiteral("/welcome"));
}

TEST(RootView, PublishesTheMatchedLocationAfterEachChange)
{
    ScopedVirtualScheduler clock;
    reg::Registry registry;
    // The current registry is a plain pointer to this local object, so it is set before the view
    // is made and put back to null before the test ends.
    reg::Registry::setCurrent(&registry);
    Router* router = registry.read(routerProvider);
    auto view = std::make_unique<RootViewState>();
    // Called by hand because the view is made directly here and not by a QML engine, which would
    // call it after loading.
    view->componentComplete();
    clock->runDue();
    EXPECT_EQ(registry.read(routeLocationProvider), QStringLiteral("/login"));

    // Signed out every address lands on the sign-in page; what is published
    // is the page's matched path, not the address asked for.
    router->setInputs([] { return RedirectInputs{.signedIn = true}; });
    // Empties the published value, so that a later publish can be told from one left over.
    registry.holder(routeLocationProvider).set(QString());
    // The query is dropped: "/title/2?x=1" is published as "/title/2". An address with no page of
    // its own is still published by its path.
    const std::pair<const char*, const char*> cases[] = {
        {"/title/1", "/title/1"},
        {"/title/2?x=1", "/title/2"},
        {"/nowhere?q=1", "/nowhere"},
    };
    for (const auto& [address, published] : cases) {
        router->go(QString::fromLatin1(address));
        // Publishing is queued, so straight after go() the value is still the empty one.
        EXPECT_EQ(registry.read(routeLocationProvider), QString())
            << "not inside the change" << address;
        clock->runDue();
        EXPECT_EQ(registry.read(routeLocationProvider), QString::fromLatin1(published));
        registry.holder(routeLocationProvider).set(QString());
    }

    // A view that is gone before its queued publish publishes nothing.
    router->go(QStringLiteral("/movies"));
    // Destroyed between the change and runDue, while the publish is still queued, so the queued
    // work must notice that its view is gone.
    view.reset();
    clock->runDue();
    EXPECT_EQ(registry.read(routeLocationProvider), QString());
    reg::Registry::setCurrent(nullptr);
}

TEST(AdminPage, ParseNamesAPageOrFallsBackToTheOverview)
{
    // Names are matched by exact case: "travelBox" is a page, while "travelbox" and "Settings"
    // fall back to Overview. Packs answers to two names, "avatars" and "packs".
    const std::pair<const char*, AdminPage> cases[] = {
        {"avatars", AdminPage::Packs},       {"packs", AdminPage::Packs},
        {"travelBox", AdminPage::TravelBox}, {"travelbox", AdminPage::Overview},
        {"logs", AdminPage::Logs},           {"title", AdminPage::Overview},
        {"", AdminPage::Overview},           {"Settings", AdminPage::Overview},
    };
    for (const auto& [text, page] : cases)
        EXPECT_EQ(adminPage::parse(QString::fromLatin1(text)), page) << text;
    // Each listed page must survive the trip through its name and back. A page that parse does not
    // know would come back as Overview and fail here.
    for (AdminPage page : adminPage::all())
        EXPECT_EQ(adminPage::parse(adminPage::name(page)), page);
}

} // namespace
