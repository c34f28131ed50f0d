// Pairing a travel box against the test server's box role and a home
// server: what the hello trusts (the key its connection met, never the pin
// the box claims), the order of the home registration and the box's finish,
// the withdrawal when the box does not take it, and a key that changes
// between the two steps. The dialog's controller runs on the same pairing.

#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "integration/support/test_server.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"
#include "support/async_test.h"
#include "support/wait_until.h"
#include "travel/box_pairing.h"
#include "travel/trips_entries.h"
#include "ui/travel/pair_box_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

QString pairFixture(const char* name)
{
    return qEnvironmentVariable("OMBLA_SOURCE_DIR") + QStringLiteral("/tests/server/fixtures/") +
           QString::fromLatin1(name);
}

template <typename F> bool pairWaitUntil(F cond, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        ombla::test::waitForEvents(20);
    }
    return true;
}

// A home server with olive signed in as its owner, and a box that has not
// been paired yet and is open for pairing.
struct PairKit
{
    TestServer home{{QStringLiteral("--fixture"), pairFixture("trips.json")}};
    TestServer box{{QStringLiteral("--role"), QStringLiteral("box"), QStringLiteral("--fixture"),
                    pairFixture("trips.json"), QStringLiteral("--unpaired"),
                    QStringLiteral("--box-name"), QStringLiteral("Spare box")}};
    std::unique_ptr<reg::Registry> registry;
    int bumps = 0;
    std::shared_ptr<BoxPairing> pairing;

    PairKit()
    {
        AppPrefs prefs;
        prefs.serverUrl = home.baseUrl();
        prefs.cachedUser = Json{{"id", 1},
                                {"username", "olive"},
                                {"role", "owner"},
                                {"capabilities", Json::array({"satellite.v1"})}};
        DeviceInfo device;
        device.appVersion = QStringLiteral("1.4.0");
        device.platform = QStringLiteral("linux");
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(prefsProvider, prefs),
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())),
            reg::overrideValue(bootTokenProvider,
                               std::optional<QString>(QStringLiteral("tok-olive"))),
            reg::overrideValue(tripRouteProvider, std::optional<TripRoute>()),
        });
        BoxPairingSeams seams;
        auto* r = registry.get();
        seams.trips = [r]() { return r->read(tripsApiProvider); };
        seams.serverUrl = [this]() { return home.baseUrl(); };
        seams.changed = [this]() { ++bumps; };
        pairing = std::make_shared<BoxPairing>(std::move(seams));
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(box.port()); }
    Json boxState(const Json& body = Json())
    {
        return body.is_null() ? box.control("GET", QStringLiteral("box"))
                              : box.control("POST", QStringLiteral("box"), body);
    }
    ObservedHello hello() { return run(pairing->hello(address())); }
    Json registrations() { return home.requests(QStringLiteral("/api/admin/boxes")); }
    Json withdrawals() { return home.requests(QStringLiteral("/api/admin/boxes/*")); }
};

// The failure of a task, as the caller sees it.
template <typename T> std::optional<ApiException> failureOf(QCoro::Task<T> task)
{
    try {
        run(std::move(task));
    } catch (const ApiException& e) {
        return e;
    }
    return std::nullopt;
}

TEST(BoxPairing, HelloTrustsTheKeyItMet)
{
    PairKit k;
    const QString pin = json::qstr(k.boxState()["spki"].get<std::string>());

    // An address that names nothing fails before any connection.
    for (const char* blank : {"", "   "}) {
        const auto e = failureOf(k.pairing->hello(QString::fromLatin1(blank)));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code(), "bad_address");
        EXPECT_EQ(e->message(), "That address doesn't look right.");
        EXPECT_FALSE(e->status());
    }
    EXPECT_EQ(k.boxState()["tls_connections"], 0);

    const ObservedHello h = k.hello();
    EXPECT_EQ(h.pin, pin);
    EXPECT_EQ(h.hello.name, "Spare box");
    EXPECT_FALSE(h.hello.paired);
    EXPECT_TRUE(h.hello.pairingOpen);
    EXPECT_EQ(pinGroups(h.pin).size(), 44 + 10);
    EXPECT_EQ(pinGroups(h.pin).split(u' ').first(), pin.left(4));

    // A box that claims another key than the one it presents.
    k.boxState(
        Json{{"pairing", Json{{"claim_spki", "AoRdpTyo+z7DAsXy6nIjJONwZvJYe/wmsvSnO3fUDVY="}}}});
    const auto e = failureOf(k.pairing->hello(k.address()));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), "bad_certificate");
    EXPECT_EQ(e->message(), "That box's certificate doesn't match what it says. Check you typed "
                            "the right address.");

    // Nothing listens there.
    const auto none = failureOf(k.pairing->hello(QStringLiteral("127.0.0.1:1")));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->code(), "network");
    EXPECT_EQ(none->message(), "Can't reach a box there. Check it's on and on this network.");
}

TEST(BoxPairing, PairsUnderTheObservedPin)
{
    PairKit k;
    const ObservedHello h = k.hello();
    run(k.pairing->pair(k.address(), h, QStringLiteral("  Cabin box  ")));

    const Json reg = k.registrations();
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg[0]["method"], "POST");
    const Json& sent = reg[0]["json"];
    EXPECT_EQ(sent["name"], "Cabin box");
    EXPECT_EQ(sent["tls_spki"], json::str(h.pin));
    EXPECT_EQ(sent["box_pubkey"], json::str(h.hello.boxPubkey));

    const Json state = k.boxState();
    ASSERT_EQ(state["finishes"].size(), 1u);
    const Json& finish = state["finishes"][0];
    EXPECT_EQ(finish["url"], json::str(k.home.baseUrl()));
    EXPECT_TRUE(finish["certificate"].is_string());
    EXPECT_TRUE(finish["token"].is_string());
    EXPECT_EQ(finish["home"]["name"].is_string(), true);
    EXPECT_EQ(state["pairing"]["state"], "paired");
    EXPECT_EQ(k.bumps, 1);
    EXPECT_EQ(k.withdrawals().size(), 0u);

    // An empty name registers the box under the name it gave.
    PairKit other;
    run(other.pairing->pair(other.address(), other.hello(), QStringLiteral("   ")));
    const Json again = other.registrations();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]["json"]["name"], "Spare box");
}

TEST(BoxPairing, AFailedFinishWithdrawsTheRegistration)
{
    struct Case
    {
        const char* name;
        Json registration; // the home server's answer
        bool withdraws;
    };
    const Case cases[] = {
        {"with a box",
         Json{{"certificate", "c"},
              {"token", "t"},
              {"home", {{"name", "H"}}},
              {"box", {{"id", 12}}}},
         true},
        {"without a box", Json{{"certificate", "c"}, {"token", "t"}, {"home", {{"name", "H"}}}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairKit k;
        const ObservedHello h = k.hello();
        k.boxState(Json{{"pairing", Json{{"finish_status", 500}}}});
        k.home.next(Json{{"method", "POST"},
                         {"path", "/api/admin/boxes"},
                         {"status", 200},
                         {"body", c.registration}});
        const auto e = failureOf(k.pairing->pair(k.address(), h, {}));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->status(), 500);
        EXPECT_EQ(e->code(), "pair_refused");
        EXPECT_EQ(k.boxState()["finishes"].size(), 1u);
        if (c.withdraws) {
            const Json gone = k.home.waitForRequest(QStringLiteral("/api/admin/boxes/12"));
            EXPECT_EQ(gone["method"], "DELETE");
            EXPECT_EQ(gone["query"], "");
        } else {
            // A later call to the home server: a withdrawal, started before
            // the failure came back, would have been asked for first.
            run(k.registry->read(tripsApiProvider)->boxes());
            EXPECT_EQ(k.withdrawals().size(), 0u);
        }
        EXPECT_EQ(k.bumps, 0);
    }
}

TEST(BoxPairing, AKeyChangedAfterTheHelloIsRefused)
{
    PairKit k;
    const ObservedHello h = k.hello();
    k.box.control("POST", QStringLiteral("box/key"));
    const auto e = failureOf(k.pairing->pair(k.address(), h, {}));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), "key_changed");
    EXPECT_EQ(e->message(),
              "The box's key changed since you checked it. Start again and compare the key.");
    // Registered at home, then withdrawn; the box heard nothing under its new key.
    ASSERT_EQ(k.registrations().size(), 1u);
    const Json reg = k.registrations();
    const Json& registered = reg[0]["json"];
    EXPECT_EQ(registered["tls_spki"], json::str(h.pin));
    ASSERT_TRUE(pairWaitUntil([&]() { return k.withdrawals().size() == 1; }));
    EXPECT_EQ(k.withdrawals()[0]["method"], "DELETE");
    EXPECT_EQ(k.boxState()["finishes"].size(), 0u);
    for (const Json& r : k.box.requests(QStringLiteral("/api/*")))
        EXPECT_NE(r["listener"], "box-key2") << r.dump();
}

// The dialog's steps on the real pairing: the address view's sentences for
// a box that cannot be paired, the fingerprint view for one that can, and
// back to the address after a key change.
TEST(BoxPairing, DialogSteps)
{
    PairKit k;
    PairBoxSeams seams;
    auto pairing = k.pairing;
    seams.hello = [pairing](QString a) { return pairing->hello(std::move(a)); };
    seams.pair = [pairing](QString a, ObservedHello h, QString n) {
        return pairing->pair(std::move(a), std::move(h), std::move(n));
    };
    PairBoxController dialog(seams);
    const auto settle = [&]() { return pairWaitUntil([&]() { return !dialog.busy(); }); };

    struct Case
    {
        const char* name;
        Json pairing;
        const char* error;
    };
    const Case closed[] = {
        {"paired with a home", Json{{"state", "paired"}, {"open", false}, {"home_name", "Olive's"}},
         "This box is already paired with Olive's. Unpair it there first."},
        {"paired without a home name",
         Json{{"state", "paired"}, {"open", false}, {"home_name", nullptr}},
         "This box is already paired. Unpair it there first."},
        {"closed", Json{{"state", "unpaired"}, {"open", false}},
         "Pairing is closed on this box. Restart it and pair within 30 minutes."},
    };
    for (const Case& c : closed) {
        SCOPED_TRACE(c.name);
        k.boxState(Json{{"pairing", c.pairing}});
        dialog.connectTo(k.address());
        ASSERT_TRUE(settle());
        EXPECT_EQ(dialog.view(), "address");
        EXPECT_EQ(dialog.error(), c.error);
        EXPECT_EQ(dialog.address(), k.address());
    }

    dialog.setAddress(QStringLiteral("  "));
    dialog.connectTo();
    ASSERT_TRUE(settle());
    EXPECT_EQ(dialog.error(), "That address doesn't look right.");

    k.boxState(Json{{"pairing", Json{{"state", "unpaired"}, {"open", true}}}});
    dialog.connectTo(k.address());
    ASSERT_TRUE(settle());
    EXPECT_EQ(dialog.view(), "fingerprint");
    EXPECT_EQ(dialog.error(), "");
    EXPECT_EQ(dialog.name(), "Spare box");
    EXPECT_EQ(dialog.pinText().remove(u' '), json::qstr(k.boxState()["spki"].get<std::string>()));

    k.box.control("POST", QStringLiteral("box/key"));
    dialog.pair();
    ASSERT_TRUE(settle());
    EXPECT_EQ(dialog.view(), "address");
    EXPECT_EQ(dialog.error(),
              "The box's key changed since you checked it. Start again and compare the key.");
    EXPECT_EQ(dialog.address(), k.address());

    // Starting again compares the new key, and pairs under it.
    dialog.connectTo();
    ASSERT_TRUE(settle());
    ASSERT_EQ(dialog.view(), "fingerprint");
    dialog.pair();
    ASSERT_TRUE(settle());
    EXPECT_EQ(dialog.view(), "done");
    EXPECT_EQ(k.boxState()["pairing"]["state"], "paired");
}

} // namespace
} // namespace ombla::test
