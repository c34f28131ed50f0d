// The admin data entries against the test server: the features a server
// may lack (404) against real failures, lenient lists, the pending count,
// the statistics history that never fails, the health version, the order
// of people and one entry per artwork type.

#include "account/auth_controller.h"
#include "admin/admin_entries.h"
#include "api/api_exception.h"
#include "integration/support/test_server.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"
#include "support/async_test.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// A registry wired as the app's for the admin entries, signed in as olive
// (the owner) against `base`.
struct AdminKitRegistry
{
    // The overrides stand in for what the app would supply at start-up: server address, device
    // facts, token storage and the token found at boot. The store is a new MemoryTokenStore for
    // each registry, so nothing is carried from one kit to the next.
    explicit AdminKitRegistry(const QString& base)
    {
        AppPrefs prefs;
        prefs.serverUrl = base;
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
        });
    }
    // Runs the entry's future to its end and hands back the result. A failed entry throws from
    // here, which failureStatus and the EXPECT_THROW checks below rely on.
    template <typename P> auto value(const P& p) { return run(registry->future(p)); }
    // Turns an entry's outcome into one comparable value: nullopt when it succeeded, the HTTP
    // status when the server refused, and -1 for an ApiException that carries no status. Any other
    // exception type passes through and fails the test.
    template <typename P> std::optional<int> failureStatus(const P& p)
    {
        try {
            value(p);
        } catch (const ApiException& e) {
            return e.status().value_or(-1);
        }
        return std::nullopt;
    }
    std::unique_ptr<reg::Registry> registry;
};

// One server serves the whole suite, while each test gets its own kit and so its own registry. The
// suite set-up runs before the first fixture object is built, so kit can ask the server for its
// address.
class AdminEntries : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = new TestServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // The kit member is already built when this runs, holding the address it got before the reset.
    void SetUp() override { server->reset(); }
    // Scripts the reply for a path and has to come before the read that should receive it. Tests
    // that only care about the status leave the body as an empty object.
    static void answer(const char* path, int status, Json body = Json::object())
    {
        server->next(Json{{"path", path}, {"status", status}, {"body", body}});
    }
    static TestServer* server;
    AdminKitRegistry kit{server->baseUrl()};
};
TestServer* AdminEntries::server = nullptr;

TEST_F(AdminEntries, MissingFeaturesAreEmptyWhileOtherFailuresSurface)
{
    // 404: the server lacks the feature; the page shows nothing.
    answer("/api/admin/setup/checklist", 404);
    EXPECT_FALSE(kit.value(adminChecklistProvider).has_value());
    answer("/api/admin/library/health", 404);
    EXPECT_FALSE(kit.value(adminLibraryHealthProvider).has_value());
    answer("/api/admin/access-requests", 404);
    EXPECT_TRUE(kit.value(adminAccessRequestsProvider).isEmpty());
    answer("/api/admin/password-resets", 404);
    EXPECT_TRUE(kit.value(adminPasswordResetsProvider).isEmpty());

    // Anything else is the entry's failure, with its status.
    AdminKitRegistry fresh(server->baseUrl());
    const Json boom{{"error", "boom"}, {"message", "The disk is full."}};
    answer("/api/admin/setup/checklist", 500, boom);
    // The new registry has not read these entries yet, so the scripted failures reach it. The kit
    // above has already resolved the same four entries to empty results.
    EXPECT_EQ(fresh.failureStatus(adminChecklistProvider), 500);
    answer("/api/admin/library/health", 500, boom);
    EXPECT_EQ(fresh.failureStatus(adminLibraryHealthProvider), 500);
    answer("/api/admin/access-requests", 403, boom);
    EXPECT_EQ(fresh.failureStatus(adminAccessRequestsProvider), 403);
    answer("/api/admin/password-resets", 500, boom);
    EXPECT_EQ(fresh.failureStatus(adminPasswordResetsProvider), 500);
    // A 404 on an entry without a fallback is a failure like any other.
    answer("/api/admin/overview", 404);
    EXPECT_EQ(fresh.failureStatus(adminOverviewProvider), 404);
}

TEST_F(AdminEntries, DeviceListTakesOnlyObjects)
{
    // Here items is a string instead of a list, and the entry gives an empty list rather than an
    // error.
    answer("/api/admin/devices", 200, Json{{"items", "none"}});
    EXPECT_TRUE(kit.value(adminDevicesProvider).isEmpty());
    // Without this the entry would keep the empty list from the first read, and the second answer
    // would not be asked for.
    kit.registry->invalidate(adminDevicesProvider);
    answer("/api/admin/devices", 200,
           Json{{"items", Json::array({7, {{"id", 12}, {"name", "Den TV"}}, "x"})}});
    const auto devices = kit.value(adminDevicesProvider);
    // Of 7, the Den TV object and "x", only the object is kept. The size is asserted first because
    // the next line indexes the list.
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].id, 12);
}

// A missing count is read as 0, but a count of the wrong type fails the whole entry: the text "3"
// is not converted to 3.
TEST_F(AdminEntries, PendingMailCount)
{
    struct Case
    {
        const char* name;
        Json body;
        std::optional<qint64> pending; // none: the entry fails
    };
    const Case cases[] = {
        {"absent", Json{{"items", Json::array()}}, 0},
        {"a number", Json{{"items", Json::array()}, {"pending", 3}}, 3},
        {"not a number", Json{{"items", Json::array()}, {"pending", "3"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new registry for each case, so that no case sees the log an earlier one loaded.
        AdminKitRegistry fresh(server->baseUrl());
        answer("/api/admin/notifications", 200, c.body);
        if (c.pending) {
            EXPECT_EQ(fresh.value(adminEmailLogProvider).pending, *c.pending);
        } else {
            EXPECT_THROW(fresh.value(adminEmailLogProvider), std::exception);
        }
    }
    // The server has recorded the requests of the cases above. Looking at the first is enough to
    // see that the client asks for 50 rows.
    const Json sent = server->requests(QStringLiteral("/api/admin/notifications"));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0]["query"], "limit=50");
}

// Covers both kinds of failure, no connection and a 500. The preview entry at the end fails on the
// same dead address with -1, which shows that the empty history comes from that entry and not from
// the registry.
TEST_F(AdminEntries, MetricsHistoryNeverFails)
{
    // A port just let go: a network failure, no status.
    quint16 closed = 0;
    {
        // Listening without a port number lets the system pick a free one. The probe closes at the
        // end of this block, so its number is left with no listener when the client connects.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    AdminKitRegistry unreachable(QStringLiteral("http://127.0.0.1:%1").arg(closed));
    EXPECT_TRUE(unreachable.value(adminMetricsHistoryProvider).isEmpty());
    answer("/api/admin/metrics", 500);
    EXPECT_TRUE(kit.value(adminMetricsHistoryProvider).isEmpty());
    // The same failure elsewhere is surfaced.
    EXPECT_EQ(unreachable.failureStatus(adminMetricsPreviewProvider), -1);
}

// A null version and an absent one both mean that the server doesn't tell, while a version that
// isn't text is an error.
TEST_F(AdminEntries, HealthVersion)
{
    struct Case
    {
        const char* name;
        Json body;
        std::optional<QString> version;
        // Kept apart from version, since nullopt there is already the expected value of two cases
        // that succeed.
        bool fails = false;
    };
    const Case cases[] = {
        {"null", Json{{"version", nullptr}}, std::nullopt},
        {"absent", Json{{"ok", true}}, std::nullopt},
        {"text", Json{{"ok", true}, {"version", "2.3.1"}}, QStringLiteral("2.3.1")},
        {"a number", Json{{"version", 2}}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdminKitRegistry fresh(server->baseUrl());
        answer("/api/health", 200, c.body);
        if (c.fails)
            EXPECT_THROW(fresh.value(serverVersionProvider), std::exception);
        else
            EXPECT_EQ(fresh.value(serverVersionProvider), c.version);
    }
}

TEST_F(AdminEntries, PeopleByRoleThenName)
{
    // Builds one row of the server's list with just the fields this test needs.
    auto user = [](int id, const char* name, const char* role) {
        return Json{{"id", id}, {"username", name}, {"role", role}};
    };
    // The rows arrive out of order on purpose. Roles come out as owner, admin, member, guest, and
    // the two members by name, Alice before bob. The row with id 0, ghost, is left out although
    // its role and name are filled in.
    answer("/api/admin/users", 200,
           Json{{"items", Json::array({user(5, "gus", "guest"), user(1, "olive", "owner"),
                                       user(6, "bob", "member"), user(2, "ada", "admin"),
                                       user(0, "ghost", "admin"), user(7, "Alice", "member")})}});
    QStringList order;
    for (const auto& u : kit.value(adminUsersProvider))
        order << u.user.username;
    EXPECT_EQ(order, (QStringList{"olive", "ada", "Alice", "bob", "gus"}));
}

// The title id and the type together form the key. Two types of title 1 therefore make two
// requests, instead of the second read getting the posters again.
TEST_F(AdminEntries, OneArtworkEntryPerType)
{
    const auto posters = kit.value(adminTitleImagesProvider({1, QStringLiteral("poster")}));
    const auto backdrops = kit.value(adminTitleImagesProvider({1, QStringLiteral("backdrop")}));
    const Json sent = server->requests(QStringLiteral("/api/admin/titles/1/images"));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["query"], "type=poster");
    EXPECT_EQ(sent[1]["query"], "type=backdrop");
    ASSERT_FALSE(posters.isEmpty());
    // If the title has no backdrops the poster is compared with an empty string, so it must at
    // least have an address.
    EXPECT_NE(posters[0].url, backdrops.isEmpty() ? QString() : backdrops[0].url);
}

TEST_F(AdminEntries, PermissionsFollowTheSignedInUser)
{
    // Taking the holder lets the test change the signed-in user directly, without a login request.
    auto& auth = kit.registry->holder(authProvider);
    // Reads the entry anew at every call, so each check sees the rights that follow from the
    // latest setUser.
    auto rights = [&]() {
        const auto p = kit.registry->read(permissionsProvider);
        return std::pair(p.admin, p.owner);
    };
    // The boot token alone grants nothing: the rights stay off until a user record is set.
    EXPECT_EQ(rights(), std::pair(false, false)) << "no user yet";
    auth.setUser(models::User::fromJson({{"id", 2}, {"username", "ada"}, {"role", "admin"}}));
    EXPECT_EQ(rights(), std::pair(true, false));
    // A refreshed record that made ada a member takes the panel away.
    auth.setUser(models::User::fromJson({{"id", 2}, {"username", "ada"}, {"role", "member"}}));
    EXPECT_EQ(rights(), std::pair(false, false));
    // Explicit rights win over the role.
    auth.setUser(models::User::fromJson({{"id", 3},
                                         {"username", "sam"},
                                         {"role", "member"},
                                         {"permissions", {{"admin", true}, {"owner", false}}}}));
    // A member without a permissions object got neither right just above, so the admin right here
    // can only come from that object.
    EXPECT_EQ(rights(), std::pair(true, false));
}

} // namespace
} // namespace ombla::test
