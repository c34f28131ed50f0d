// The box link against the test server's box role, on the virtual clock:
// what it signs in with, which answers keep or drop its token, when it
// loses the box, and the route it gives the app's client, whose 401 from
// the box signs in again instead of signing the user out.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/connection_policy.h"
#include "core/scheduler.h"
#include "integration/support/test_server.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "support/async_test.h"
#include "support/wait_until.h"
#include "travel/box_link.h"
#include "travel/server_discovery.h"
#include "travel/travel_start.h"
#include "travel/travel_store.h"
#include "travel/trip_passes.h"
#include "travel/trips_entries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

QStringList boxWorld()
{
    return {QStringLiteral("--role"), QStringLiteral("box"), QStringLiteral("--fixture"),
            qEnvironmentVariable("OMBLA_SOURCE_DIR") +
                QStringLiteral("/tests/server/fixtures/trips.json")};
}

// TXT values; a one-pair brace list would otherwise pick the map's
// iterator-range constructor.
QMap<QString, QString> txt(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    QMap<QString, QString> out;
    for (const auto& [k, v] : pairs)
        out.insert(QString::fromUtf8(k), QString::fromUtf8(v));
    return out;
}

struct FixedDiscovery final : ServerDiscovery
{
    QList<DiscoveredServer> found;
    int finds = 0;
    QCoro::Task<QList<DiscoveredServer>> find(qint64) override
    {
        ++finds;
        // A copy: QCoro moves from an lvalue given to co_return.
        QList<DiscoveredServer> copy = found;
        co_return copy;
    }
};

struct LinkKit
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    TestServer box{boxWorld()};
    std::shared_ptr<FixedDiscovery> discovery = std::make_shared<FixedDiscovery>();
    std::unique_ptr<reg::Registry> registry;

    // homeUrl: a real home server (trips.json, olive signed in), for the
    // views that fetch from it.
    explicit LinkKit(std::optional<QString> homeUrl = std::nullopt)
    {
        AppPrefs prefs;
        prefs.serverUrl = homeUrl.value_or(QStringLiteral("http://127.0.0.1:1"));
        prefs.cachedUser =
            Json{{"id", 1}, {"username", "olive"}, {"capabilities", Json::array({"satellite.v1"})}};
        prefs.deviceUid = QStringLiteral("device-own");
        DeviceInfo device;
        device.name = QStringLiteral("Olive's laptop");
        device.platform = QStringLiteral("linux");
        device.osVersion = QStringLiteral("Debian 12");
        device.appVersion = QStringLiteral("1.4.0");
        std::vector<reg::Override> o{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(prefsProvider, prefs),
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())),
            reg::overrideValue(bootTokenProvider,
                               std::optional<QString>(homeUrl ? QStringLiteral("tok-olive")
                                                              : QStringLiteral("home-tok"))),
            reg::overrideValue(serverDiscoveryProvider,
                               std::shared_ptr<ServerDiscovery>(discovery)),
        };
        for (auto& r : travelRouteOverrides())
            o.push_back(std::move(r));
        registry = std::make_unique<reg::Registry>(std::move(o));
        boxState(
            Json{{"passes", Json::array({Json{{"pass", "pass-olive"}, {"username", "olive"}}})},
                 {"trip_state", "away"}});
    }
    QString addr() const { return QStringLiteral("https://127.0.0.1:%1").arg(box.port()); }
    Json boxState(const Json& body = Json()) const
    {
        auto& b = const_cast<TestServer&>(box);
        return body.is_null() ? b.control("GET", QStringLiteral("box"))
                              : b.control("POST", QStringLiteral("box"), body);
    }
    Json pass(const QString& state = QStringLiteral("away"), const QString& text = "pass-olive",
              std::optional<QString> pin = std::nullopt) const
    {
        return Json{{"trip_id", 3},
                    {"trip_name", "Lake"},
                    {"state", json::str(state)},
                    {"token", json::str(text)},
                    {"box", Json{{"id", 7},
                                 {"name", "Blue Box"},
                                 {"tls_spki", json::str(pin.value_or(box.tlsSpki()))},
                                 {"addrs", Json::array({json::str(addr())})}}}};
    }
    BoxLinkController& link() { return registry->holder(boxLinkProvider); }
    BoxLink state() { return registry->read(boxLinkProvider); }
    std::optional<TripRoute> route() { return registry->read(tripRouteProvider); }
    TravelStore& store() { return *registry->read(travelStoreProvider); }
    void probe() { run(link().probe()); }
    // Passes as a heartbeat hands them over, and the probe they start.
    void take(std::vector<Json> passes)
    {
        link().updatePasses(std::move(passes));
        run(link().probe());
    }
    size_t seen(const QString& path) { return box.requests(path).size(); }
    // Clears the record only: a reset would reload the world and forget
    // the tokens the box gave out.
    void forget() { box.control("DELETE", QStringLiteral("requests")); }
};

TEST(BoxLink, SignsInWithThePassAndRoutesToTheBox)
{
    LinkKit k;
    k.take({k.pass()});
    const BoxLink link = k.state();
    ASSERT_TRUE(link.usable());
    EXPECT_TRUE(link.onTrip());
    EXPECT_TRUE(link.lan);
    EXPECT_EQ(link.url, k.addr());
    EXPECT_FALSE(link.error);
    ASSERT_TRUE(k.route());
    EXPECT_EQ(*k.route(), (TripRoute{k.addr(), *link.token, k.box.tlsSpki()}));
    EXPECT_EQ(k.store().tokenFor(7), link.token);
    EXPECT_EQ(k.store().addrsFor(7), QStringList{k.addr()});

    const Json signIn = k.box.requests(QStringLiteral("/api/auth/pass"));
    ASSERT_EQ(signIn.size(), 1u);
    EXPECT_EQ(json::dump(signIn[0]["json"]),
              json::dump(Json{{"pass", "pass-olive"},
                              {"device", Json{{"device_uid", "device-own"},
                                              {"name", "Olive's laptop"},
                                              {"platform", "linux"},
                                              {"os_version", "Debian 12"},
                                              {"app_version", "1.4.0"}}}}));
    EXPECT_TRUE(TestServer::header(signIn[0], QStringLiteral("authorization")).is_null());
    EXPECT_EQ(TestServer::header(signIn[0], QStringLiteral("x-ombla-app")), "1.4.0; linux");
}

TEST(BoxLink, TheTokenGoesOnlyOnA401FromAuthMe)
{
    struct Row
    {
        const char* name;
        bool revoke;   // the box forgets the token
        bool timeOut;  // /api/auth/me never answers
        bool newToken; // a sign-in in the same probe replaced it
    };
    const Row rows[] = {
        {"valid token kept", false, false, false},
        {"401 replaced in the same probe", true, false, true},
        {"timed out: kept", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinkKit k;
        k.take({k.pass()});
        const std::optional<QString> first = k.state().token;
        ASSERT_TRUE(first);
        k.forget();
        if (row.revoke)
            k.box.control("POST", QStringLiteral("revoke"), Json{{"token", json::str(*first)}});
        if (row.timeOut)
            k.box.next(Json{{"path", "/api/auth/me"}, {"hold", true}});
        Pending<bool> p([](BoxLinkController& l) -> QCoro::Task<bool> {
            co_await l.probe();
            co_return true;
        }(k.link()));
        if (row.timeOut) {
            ASSERT_TRUE(waitUntil([&k]() { return k.seen(QStringLiteral("/api/auth/me")) == 1; }));
        }
        // Past the box client's receive time-out, again and again: the
        // client may arm its timer a moment after the box saw the request.
        ASSERT_TRUE(waitUntil([&p, &k, &row]() {
            if (row.timeOut)
                k.clock->advance(31'000);
            return p.done;
        }));
        EXPECT_EQ(k.seen(QStringLiteral("/api/auth/me")), 1u);
        EXPECT_EQ(k.seen(QStringLiteral("/api/auth/pass")), row.newToken ? 1u : 0u);
        ASSERT_TRUE(k.state().token);
        EXPECT_EQ(*k.state().token != *first, row.newToken);
        EXPECT_TRUE(k.route());
    }
}

TEST(BoxLink, ProbeOutcomes)
{
    LinkKit k;
    k.take({k.pass()});
    ASSERT_TRUE(k.route());

    // An answer without "trip" keeps the trip state.
    k.box.next(Json{{"path", "/api/server/info"}, {"status", 200}, {"body", Json{{"ok", true}}}});
    k.probe();
    EXPECT_EQ(k.state().tripState, models::TripState::away);
    EXPECT_FALSE(k.state().lan) << "no x-ombla-net header on that answer";

    // The box says the trip is home: the route ends, the box stays usable.
    k.boxState(Json{{"trip_state", "home"}});
    k.probe();
    EXPECT_TRUE(k.state().usable());
    EXPECT_FALSE(k.route());
    k.boxState(Json{{"trip_state", "away"}});
    k.probe();
    ASSERT_TRUE(k.route());

    // The box's key changes: its answers no longer count. Two misses keep
    // it reachable, the third loses it; the timer runs the probes.
    k.link().start();
    run(k.link().probe());
    k.box.control("POST", QStringLiteral("box/key"), Json::object());
    k.forget();
    for (int miss = 1; miss <= 3; ++miss) {
        SCOPED_TRACE(miss);
        k.clock->advance(BoxLinkController::kEveryMs);
        run(k.link().probe()); // joins the timer's probe
        EXPECT_EQ(k.state().reachable, miss < 3);
    }
    EXPECT_FALSE(k.route());
    EXPECT_TRUE(k.box.requests(QStringLiteral("/api/*")).empty())
        << "nothing is sent under the new key, a token least of all";
}

TEST(BoxLink, NewPassesAndChoices)
{
    LinkKit k;
    k.take({k.pass()});
    ASSERT_TRUE(k.route());
    k.forget();

    // The same passes again: nothing changes and no probe starts.
    k.link().updatePasses({k.pass()});
    QCoreApplication::processEvents();
    EXPECT_TRUE(k.route());
    EXPECT_TRUE(k.box.requests(QStringLiteral("/api/*")).empty());

    // Only unusable passes: no pass, no route.
    k.link().updatePasses({k.pass(QStringLiteral("done")), k.pass("away", "p2", QString())});
    EXPECT_FALSE(k.state().pass);
    EXPECT_FALSE(k.route());

    // A pass in another state resets the link to looking, then it probes.
    k.link().updatePasses({k.pass(QStringLiteral("packing"))});
    EXPECT_FALSE(k.state().reachable);
    EXPECT_EQ(k.state().token, k.store().tokenFor(7)) << "the stored token comes back with it";
    run(k.link().probe());
    EXPECT_TRUE(k.state().usable());

    // "Use home instead": no route, but the box still serves a client.
    k.link().setPreferHome(true);
    EXPECT_FALSE(k.route());
    EXPECT_TRUE(k.link().boxApi());
    EXPECT_TRUE(k.store().preferHome());
}

TEST(BoxLink, CandidatesAndTypedAddresses)
{
    LinkKit k;
    EXPECT_EQ(run(k.link().addAddress(QString())),
              QStringLiteral("You aren't on a trip with a box yet."));
    k.link().updatePasses({k.pass()});
    EXPECT_EQ(run(k.link().addAddress(QStringLiteral(" :// "))),
              QStringLiteral("That address doesn't look right."));
    EXPECT_EQ(run(k.link().addAddress(QStringLiteral("127.0.0.1:1"))),
              QStringLiteral("Couldn't reach Blue Box there, or it isn't the trip's box."));
    EXPECT_TRUE(k.store().addrsFor(7).isEmpty()) << "a rejected address is not saved";

    const QString other = QStringLiteral("https://127.0.0.1:2");
    k.store().addAddr(7, other);
    k.store().addAddr(7, k.addr());
    k.discovery->found = {
        DiscoveredServer{QStringLiteral("Blue Box"), k.addr(),
                         txt({{"role", "satellite"}, {"box", "7"}})},
        DiscoveredServer{QStringLiteral("x"), QStringLiteral("https://10.0.0.9:8443"),
                         txt({{"role", "satellite"}})},
        DiscoveredServer{QStringLiteral("y"), QStringLiteral("https://10.0.0.8:8443"),
                         txt({{"role", "satellite"}, {"box", "8"}})},
        DiscoveredServer{QStringLiteral("z"), QStringLiteral("http://10.0.0.7:80"),
                         txt({{"role", "home"}})},
    };
    EXPECT_EQ(run(k.link().addAddress(QStringLiteral("127.0.0.1:%1").arg(k.box.port()))),
              std::nullopt);
    EXPECT_TRUE(k.state().usable());
    // The link's last address first, each address once; only this box's
    // (or an unnamed box's) mDNS answers.
    const TripPassEntry pass = *k.state().pass;
    EXPECT_EQ(run(k.link()._candidates(pass)),
              (QStringList{k.addr(), other, QStringLiteral("https://10.0.0.9:8443")}));
}

TEST(BoxLink, ARouted401SignsInAgainAndKeepsTheUserSignedIn)
{
    LinkKit k;
    k.take({k.pass()});
    const std::optional<TripRoute> before = k.route();
    ASSERT_TRUE(before);
    k.box.control("POST", QStringLiteral("revoke"), Json{{"token", json::str(before->token)}});

    auto client = k.registry->read(httpClientProvider);
    bool failed = false;
    try {
        run(client->send(http::Request::get(QStringLiteral("/api/auth/me"))));
    } catch (...) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    // The 401 is handled after the request's own work: the link drops the
    // token and its probe signs in again.
    ASSERT_TRUE(waitUntil([&k]() {
        k.clock->runDue();
        return k.route() && k.route()->token != QStringLiteral("") &&
               k.seen(QStringLiteral("/api/auth/pass")) == 2;
    }));
    EXPECT_NE(k.route()->token, before->token);
    EXPECT_EQ(k.registry->read(authProvider).token, QStringLiteral("home-tok"));
}

TEST(BoxLink, RouteSwitchRefetchesAndMovesTheLiveChannel)
{
    TestServer home(
        {QStringLiteral("--fixture"), qEnvironmentVariable("OMBLA_SOURCE_DIR") +
                                          QStringLiteral("/tests/server/fixtures/trips.json")});
    LinkKit k(home.baseUrl());
    auto started = startTravel(*k.registry);
    k.clock->runDue();
    EXPECT_FALSE(k.route()) << "no pass yet";
    // Trips always come from home; each move of the route fetches them again.
    auto tripsFetches = [&]() {
        run(k.registry->future(tripsProvider));
        return home.requests(QStringLiteral("/api/trips")).size();
    };
    EXPECT_EQ(tripsFetches(), 1u);

    // Passes from a heartbeat sent home: the link probes and the route
    // comes; the live channel reconnects at the box with the box token.
    tripPassTaker (*k.registry)({k.pass()});
    ASSERT_TRUE(waitUntil([&k]() {
        k.clock->runDue();
        return k.route().has_value();
    }));
    ASSERT_TRUE(waitUntil([&k]() {
        k.clock->runDue();
        return k.seen(QStringLiteral("/api/live")) >= 1;
    }));
    const Json live = k.box.requests(QStringLiteral("/api/live"));
    EXPECT_EQ(TestServer::header(live[0], QStringLiteral("authorization")),
              json::str(QStringLiteral("Bearer ") + k.route()->token));
    EXPECT_EQ(tripsFetches(), 2u) << "fetched again, from home while routed";
    const size_t liveAtBox = k.seen(QStringLiteral("/api/live"));

    // A new token on the same address is no move: the box forgets the
    // token, and the next probe replaces it without the route ever going.
    const QString oldToken = k.route()->token;
    k.box.control("POST", QStringLiteral("revoke"),
                  Json{{"token", json::str(oldToken)}, {"end_live", false}});
    k.probe();
    ASSERT_TRUE(k.route());
    EXPECT_NE(k.route()->token, oldToken);
    EXPECT_EQ(tripsFetches(), 2u);
    EXPECT_EQ(k.seen(QStringLiteral("/api/live")), liveAtBox);

    // Passes of a beat sent while routed are never taken, even when the
    // route is gone by the time its answer comes.
    auto takeLater = tripPassTaker(*k.registry);
    k.link().setPreferHome(true);
    EXPECT_FALSE(k.route());
    takeLater({});
    EXPECT_TRUE(k.state().pass) << "the empty list from the box's answer was not taken";
    // Back home: fetched again, and the live channel is at home.
    EXPECT_EQ(tripsFetches(), 3u);
    ASSERT_TRUE(waitUntil([&home, &k]() {
        k.clock->runDue();
        return !home.requests(QStringLiteral("/api/live")).empty();
    }));
}

TEST(BoxLink, AProbeWhosePassChangedPublishesNothing)
{
    LinkKit k;
    k.link().updatePasses({k.pass(QStringLiteral("planning"))});
    QCoreApplication::processEvents();
    run(k.link().probe());
    const std::optional<QString> stored = k.store().tokenFor(7);
    ASSERT_TRUE(stored);
    k.forget();

    // A probe waits on the box while new passes arrive.
    k.box.next(Json{{"path", "/api/server/info"}, {"gate", "info"}});
    Pending<bool> p([](BoxLinkController& l) -> QCoro::Task<bool> {
        co_await l.probe();
        co_return true;
    }(k.link()));
    ASSERT_TRUE(waitUntil([&k]() { return k.seen(QStringLiteral("/api/server/info")) == 1; }));
    k.link().updatePasses({k.pass(QStringLiteral("away"))});
    k.box.control("POST", QStringLiteral("gate"), Json{{"gate", "info"}});
    ASSERT_TRUE(waitUntil([&p]() { return p.done; }));

    const BoxLink link = k.state();
    EXPECT_EQ(link.pass->state, models::TripState::away);
    EXPECT_FALSE(link.reachable) << "the old pass's findings were dropped";
    EXPECT_FALSE(link.url);
    EXPECT_EQ(k.store().tokenFor(7), stored);
    // The next probe serves the new pass.
    run(k.link().probe());
    EXPECT_TRUE(k.route());
}

} // namespace
} // namespace ombla::test
