// The recap years and one year's recap against the test server, and the
// saved answers they fall back to when the server is away.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "integration/live/live_kit.h"
#include "services/catalog_entries.h"
#include "services/group_scope_entry.h"
#include "services/people_entries.h"
#include "services/recap_entries.h"
#include "state/paths_entries.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// The registry is the last member because its overrides use dir and api, which must be built by
// then. It is also destroyed first, while the api and the folder it refers to still exist.
struct RecapWorld
{
    explicit RecapWorld(models::GroupScope scope = {})
        : registry({reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
                    reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
                    reg::overrideValue(authProvider, olive()),
                    reg::overrideValue(serverCapsProvider, QSet<QString>()),
                    reg::overrideValue(groupScopeProvider, scope)})
    {}
    // A fixed signed-in owner, so these tests need no login request.
    static AuthState olive()
    {
        AuthState s;
        s.token = QStringLiteral("tok-olive");
        models::User u;
        u.id = 1;
        u.role = QStringLiteral("owner");
        s.user = u;
        return s;
    }

    ScopedVirtualScheduler clock;
    TestServer server;
    ServerClientKit kit{server};
    QTemporaryDir dir;
    std::shared_ptr<HttpOmblaApi> api = std::make_shared<HttpOmblaApi>(kit.client);
    reg::Registry registry;

    // Reading starts the load, and the wait drives it to an answer or an error. The caller checks
    // which one it got.
    template <typename P> auto settled(const P& p)
    {
        EXPECT_TRUE(waitUntil(*clock, [&]() { return !registry.read(p).isLoading(); }));
        return registry.read(p);
    }
    // Saved answers are written in the background.
    void savesDone()
    {
        auto catalog = registry.read(catalogProvider);
        EXPECT_TRUE(waitUntil(*clock, [&]() { return catalog->cache().pendingWrites() == 0; }));
    }
    // Only the address changes and the server keeps running. Later requests go to a local port
    // where nothing is expected to answer, which fails as a lost connection and not as an HTTP
    // status.
    void goOffline() { kit.base = QStringLiteral("http://127.0.0.1:1"); }
};

TEST(RecapServer, YearsFromTheFirstRecapYearNewestFirst)
{
    RecapWorld w;
    // Out of order, with 2027 twice and 2025 too early: the list must come back as 2028, 2027.
    w.server.next({{"path", "/api/recap/years"},
                   {"body", Json{{"years", Json::array({2025, 2027, 2028, 2027})}}}});
    EXPECT_EQ(w.settled(recapYearsProvider).value, (QList<qint64>{2028, 2027}));

    // The fixture's own years, 2026 dropped; then the saved answer offline.
    w.registry.invalidate(recapYearsProvider);
    EXPECT_EQ(w.settled(recapYearsProvider).value, (QList<qint64>{2028, 2027}));
    // Going offline before the write has ended could leave nothing to fall back to.
    w.savesDone();
    w.goOffline();
    // Without this the loaded value would simply be read again and the fallback not tried.
    w.registry.invalidate(recapYearsProvider);
    const auto offline = w.settled(recapYearsProvider);
    EXPECT_FALSE(offline.hasError());
    EXPECT_EQ(offline.value, (QList<qint64>{2028, 2027}));
}

TEST(RecapServer, ASavedRecapLoadsWithTheServerAway)
{
    models::GroupScope circle;
    circle.circleId = 12;
    RecapWorld w(circle);
    const auto online = w.settled(recapProvider(2028));
    ASSERT_TRUE(online.value);
    EXPECT_EQ(online.value->people.size(), 2) << "the circle's people";
    // The circle of the scope has to reach the server as a parameter next to the year.
    EXPECT_EQ(w.server.requests(QStringLiteral("/api/recap")).at(0)["query"],
              "year=2028&circle=12");
    w.savesDone();

    w.goOffline();
    w.registry.invalidate(recapProvider(2028));
    const auto offline = w.settled(recapProvider(2028));
    ASSERT_FALSE(offline.hasError());
    EXPECT_EQ(offline.value, online.value);
    // Nothing saved for that year: the failure stands.
    EXPECT_TRUE(w.settled(recapProvider(2027)).hasError());
}

TEST(RecapServer, AMissingYearFailsEvenWithAnAnswerSaved)
{
    RecapWorld w;
    EXPECT_TRUE(w.settled(recapProvider(2027)).value);
    // The answer is known to be saved here, so the failure below cannot come from an empty cache.
    w.savesDone();
    // An answer with status 404 is a statement by the server about this year. Unlike a lost
    // connection it must not be covered up by the older saved recap.
    w.server.next({{"path", "/api/recap"}, {"status", 404}, {"body", {{"error", "not_found"}}}});
    w.registry.invalidate(recapProvider(2027));
    EXPECT_TRUE(w.settled(recapProvider(2027)).hasError()) << "a 4xx is passed on";
}

} // namespace
} // namespace ombla::test
