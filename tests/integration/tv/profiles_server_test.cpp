// Couch profiles against the test server with olive, ada and sam: adding
// people, switching between them with the per-account entries following,
// removing, the server's 401 forgetting a profile, the file across a new
// start, and one user id on two servers.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "core/json_file.h"
#include "integration/support/test_server.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "support/async_test.h"
#include "support/qt_print.h"
#include "support/wait_until.h"
#include "tv/boot_profile.h"
#include "tv/profiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// The app's registry on a scratch support folder, pointed at a server, with
// the keyrings in memory so the test can look inside.
struct Device
{
    // The prefs go to disk before start() builds the registry, so the first read already finds the
    // server address and the device uid "D". A null list leaves the support folder without a
    // profiles file.
    explicit Device(const QString& server, Json profiles = nullptr)
    {
        JsonFile::writeSync(paths().prefsFile(),
                            Json{{"server_url", json::str(server)}, {"device_uid", "D"}});
        if (!profiles.is_null())
            JsonFile::writeSync(paths().profilesFile(), Json{{"profiles", profiles}});
        start();
    }
    // Doubles as an app restart: the folder and the two in-memory stores belong to Device and
    // outlive the registry, so a second call finds the saved files and secrets while the state the
    // registry held is built anew.
    void start()
    {
        // Without this reset the new registry would be built while the old one still lives,
        // because make_unique runs before the assignment destroys the old value. Two of them would
        // then share one folder.
        registry.reset();
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, paths()),
            reg::overrideValue(tokenStoreProvider, std::shared_ptr<TokenStore>(tokens)),
            reg::overrideValue(profileSecretsProvider, std::shared_ptr<ProfileSecrets>(secrets)),
        });
    }
    AppPaths paths() const { return AppPaths(dir.path()); }
    ProfilesController& profiles() { return registry->holder(profilesProvider); }
    AuthController& auth() { return registry->holder(authProvider); }
    ProfilesState state() { return registry->read(profilesProvider); }
    QString server() { return registry->read(prefsProvider).serverUrl; }
    // Looks in the store itself, not through the controller. The entry name is built from the key
    // and the server now in the prefs, so the same key means another entry once the server
    // changes.
    std::optional<QString> secret(const QString& key)
    {
        const auto& e = secrets->entries();
        const auto it = e.find(profileAccountName(key, server()));
        return it == e.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    std::optional<qint64> userId() const
    {
        const AuthState s = registry->read(authProvider);
        return s.user ? std::optional<qint64>(s.user->id) : std::nullopt;
    }
    // The sentence add failed with, or "added <key> <device uid>".
    QString add(const char* username, const char* password)
    {
        // Both outcomes become one string, so a test can compare either with a plain EXPECT_EQ.
        // Only ProfileError is caught; another exception would leave the method and fail the test.
        try {
            const TvProfile p = run(profiles().add(username, password));
            return QStringLiteral("added %1 %2").arg(p.key, p.deviceUid);
        } catch (const ProfileError& e) {
            return e.message();
        }
    }

    QTemporaryDir dir;
    std::shared_ptr<MemoryTokenStore> tokens = std::make_shared<MemoryTokenStore>();
    std::shared_ptr<MemoryProfileSecrets> secrets = std::make_shared<MemoryProfileSecrets>();
    // Declared last so that it is destroyed first, while the scratch folder and the stores it was
    // given still exist.
    std::unique_ptr<reg::Registry> registry;
};

QStringList keysOf(const QList<TvProfile>& list)
{
    QStringList out;
    for (const auto& p : list)
        out << p.key;
    return out;
}

// Counts in the server's own listing, so it shows sign-ins the app no longer holds as well. Each
// matching row adds 1 through the bool.
int liveTokensOf(TestServer& server, int userId)
{
    int n = 0;
    const Json world = server.control("GET", QStringLiteral("world"));
    for (const auto& t : world["tokens"])
        n += t["user_id"] == userId;
    return n;
}

TEST(CouchProfiles, EndToEndWithOliveAdaAndSam)
{
    TestServer server;
    Device tv(server.baseUrl());
    ASSERT_EQ(run(tv.auth().login("olive", "olive-pw")), std::nullopt);
    const QString oliveToken = *tv.auth().bearer();

    // The device's own account becomes the primary profile; its files stay
    // in the root.
    run(tv.profiles().ensureSelf());
    ASSERT_EQ(keysOf(tv.state().profiles), QStringList{"u1"});
    EXPECT_TRUE(tv.state().profiles[0].primary);
    EXPECT_EQ(tv.state().activeKey, "u1");
    // ensureSelf also copies the bearer of the signed-in account into the profile secrets, which
    // is what a later switch back to u1 signs in with.
    EXPECT_EQ(tv.secret("u1"), oliveToken);
    EXPECT_EQ(tv.registry->read(activeAccountKeyProvider), std::nullopt);

    const auto logins = [&] { return server.requests(QStringLiteral("/api/auth/login")).size(); };
    // Taken after Olive's own login, so the comparison below sees only requests sent by add.
    const std::size_t before = logins();
    EXPECT_EQ(tv.add("   ", "ada-pw"), "Enter a username and password.");
    EXPECT_EQ(tv.add("ada", ""), "Enter a username and password.");
    EXPECT_EQ(logins(), before) << "no request";
    // The name is trimmed but keeps its case in the request, "Ada " going out as "Ada", while the
    // device uid takes the lower-case form: "D" and "ada" give "D#ada". The key comes from the
    // user id, 2 giving "u2".
    EXPECT_EQ(tv.add("Ada ", "ada-pw"), "added u2 D#ada");
    const Json login = server.requests(QStringLiteral("/api/auth/login")).back();
    EXPECT_EQ(login["json"]["username"], "Ada");
    EXPECT_EQ(login["json"]["device"]["device_uid"], "D#ada");
    EXPECT_EQ(login["json"]["device"]["group_uid"], "D");
    // Adding signs in as a separate person, so Olive's bearer must not travel with the request; a
    // null header means none was sent.
    EXPECT_EQ(TestServer::header(login, "authorization"), Json());
    bool registered = false;
    const Json world = server.control("GET", QStringLiteral("world"));
    for (const auto& d : world["devices"])
        registered |= d["user_id"] == 2 && d["device_uid"] == "D#ada";
    EXPECT_TRUE(registered) << "the server keeps Ada's sign-in on the device D#ada";
    EXPECT_EQ(tv.userId(), 1) << "adding does not switch";

    // The count with Ada's stored sign-in included. The repeated add signs in once more before it
    // reports the duplicate, so the number has to come back to this value, and that may happen
    // after add has returned.
    const int adaTokens = liveTokensOf(server, 2);
    EXPECT_EQ(tv.add("ada", "ada-pw"), "Ada is already on this TV.");
    ASSERT_TRUE(waitUntil([&] { return liveTokensOf(server, 2) == adaTokens; }))
        << "the fresh sign-in is ended again";
    EXPECT_EQ(tv.add("sam", "nope"), "That username or password isn't right. Please try again.");
    EXPECT_EQ(tv.add("sam", "sam-pw"), "added u3 D#sam");
    EXPECT_EQ(keysOf(tv.state().profiles), (QStringList{"u1", "u2", "u3"}));
    EXPECT_FALSE(tv.state().byKey("u2")->primary);

    // Switching: the per-account entries move to Ada's folder.
    ASSERT_TRUE(run(tv.profiles().switchTo("u2")));
    EXPECT_EQ(tv.userId(), 2);
    EXPECT_EQ(tv.state().activeKey, "u2");
    // One name built from key and server serves twice: as the entry in the secrets and as the name
    // of the account's folder.
    const QString adaFolder = profileAccountName("u2", server.baseUrl());
    EXPECT_EQ(tv.registry->read(activeAccountKeyProvider), adaFolder);
    EXPECT_EQ(tv.registry->read(accountPathsProvider).accountBase(),
              tv.paths().forAccount(adaFolder).accountBase());
    EXPECT_EQ(tv.secret("u1"), oliveToken) << "the outgoing bearer is stored first";
    // The server's own answer shows that requests now carry Ada's bearer, not merely that the
    // local state names her.
    EXPECT_EQ(run(tv.registry->read(apiProvider)->me())["user"]["username"], "ada");

    tv.profiles().setCouch({"u3"});
    // Switching to the key already active succeeds without doing a switch, so the couch list
    // survives. A real switch empties it, as the move to Sam further down shows.
    ASSERT_TRUE(run(tv.profiles().switchTo("u2")));
    EXPECT_EQ(tv.state().couch, QStringList{"u3"}) << "the active key while signed in: no change";
    EXPECT_FALSE(run(tv.profiles().switchTo("u9")));

    // A target without a token changes nothing but the outgoing store.
    const QString samToken = *tv.secret("u3");
    // With his secret gone, Sam's profile is still listed but has nothing to sign in with, so the
    // switch must fail.
    run(tv.secrets->write(profileAccountName("u3", tv.server()), std::nullopt));
    // A wrong value on purpose: the check below can then tell that the outgoing bearer was written
    // again. The entry left by adding Ada could otherwise pass for it.
    run(tv.secrets->write(adaFolder, QStringLiteral("stale")));
    const QString adaBearer = *tv.auth().bearer();
    // The outgoing bearer is stored before the target turns out to be unusable, so that one write
    // remains even though the switch returns false.
    EXPECT_FALSE(run(tv.profiles().switchTo("u3")));
    EXPECT_EQ(tv.secret("u2"), adaBearer);
    EXPECT_EQ(tv.userId(), 2);
    EXPECT_EQ(tv.state().activeKey, "u2");
    EXPECT_EQ(tv.state().couch, QStringList{"u3"});
    EXPECT_EQ(tv.registry->read(activeAccountKeyProvider), adaFolder);
    // Puts Sam's token back, as the next switch needs it.
    run(tv.secrets->write(profileAccountName("u3", tv.server()), samToken));

    // The server ending Sam's sign-in forgets his profile.
    ASSERT_TRUE(run(tv.profiles().switchTo("u3")));
    EXPECT_TRUE(tv.state().couch.isEmpty());
    const QString samFolder =
        tv.paths().forAccount(profileAccountName("u3", tv.server())).accountBase();
    // Made by hand so that its removal can be seen; the check for a missing folder would prove
    // nothing if it had never existed.
    QDir().mkpath(samFolder);
    server.control("POST", QStringLiteral("revoke"), Json{{"username", "sam"}});
    // Revoking happens on the server alone. This request is what brings the 401 to the app, and
    // the profile may be dropped only after the call returns, hence the wait.
    run(tv.auth().refreshMe());
    ASSERT_TRUE(waitUntil([&] { return !tv.state().byKey("u3"); }));
    EXPECT_EQ(tv.registry->read(authProvider).notice, AuthController::kSignInAgain);
    EXPECT_EQ(tv.secret("u3"), std::nullopt);
    EXPECT_FALSE(QDir(samFolder).exists());
    EXPECT_EQ(tv.registry->read(activeAccountKeyProvider), std::nullopt)
        << "the per-account entries leave the folder that went";

    // Back to Olive from the signed-out state; Ada cannot remove herself
    // while active, and goes when someone else is.
    ASSERT_TRUE(run(tv.profiles().switchTo("u1")));
    EXPECT_EQ(tv.registry->read(activeAccountKeyProvider), std::nullopt) << "primary: the root";
    run(tv.profiles().remove("u1"));
    EXPECT_TRUE(tv.state().byKey("u1")) << "the active profile stays";
    QDir().mkpath(tv.paths().forAccount(adaFolder).accountBase());
    const std::size_t logouts = server.requests(QStringLiteral("/api/auth/logout")).size();
    run(tv.profiles().remove("u2"));
    EXPECT_EQ(keysOf(tv.state().profiles), QStringList{"u1"});
    EXPECT_EQ(tv.secret("u2"), std::nullopt);
    EXPECT_FALSE(QDir(tv.paths().forAccount(adaFolder).accountBase()).exists());
    // The logout request may arrive after remove has returned, so the test waits for exactly one
    // more than before.
    ASSERT_TRUE(waitUntil(
        [&] { return server.requests(QStringLiteral("/api/auth/logout")).size() == logouts + 1; }));
    // Olive is signed in at this moment, yet the logout must carry Ada's bearer: with Olive's it
    // would end the wrong sign-in.
    EXPECT_EQ(TestServer::header(server.requests(QStringLiteral("/api/auth/logout")).back(),
                                 "authorization"),
              json::str("Bearer " + adaBearer));

    // A sign-out the user chose leaves the profiles alone.
    run(tv.auth().logout());
    EXPECT_EQ(keysOf(tv.state().profiles), QStringList{"u1"});

    // The file across a new start.
    const QList<TvProfile> saved = tv.profiles().all();
    tv.start();
    // Checked twice: once through the rebuilt controller, once by reading the file directly.
    EXPECT_EQ(tv.profiles().all(), saved);
    EXPECT_EQ(readProfiles(tv.paths().profilesFile()), saved);
}

TEST(CouchProfiles, APrimaryOnAnotherServerStaysThePrimary)
{
    TestServer server;
    // A primary that belongs to another server. It takes the device's one primary place, so Olive
    // cannot get it when she signs in here.
    Json other = {{"key", "u5"},
                  {"server", "http://elsewhere:8080"},
                  {"user", {{"id", 5}}},
                  {"primary", true}};
    Device tv(server.baseUrl(), Json::array({other}));
    ASSERT_EQ(run(tv.auth().login("olive", "olive-pw")), std::nullopt);
    run(tv.profiles().ensureSelf());
    ASSERT_TRUE(tv.state().byKey("u1"));
    EXPECT_FALSE(tv.state().byKey("u1")->primary);
    // Not being primary, Olive gets a folder of her own instead of the root, although she is the
    // first profile on this server.
    const QString folder = profileAccountName("u1", server.baseUrl());
    EXPECT_EQ(tv.registry->read(activeAccountKeyProvider), folder);
    EXPECT_EQ(tv.profiles().all().size(), 2);

    // Counts requests to every path, so anything switchToPrimary sent would show.
    const std::size_t sent = server.requests().size();
    run(tv.profiles().switchToPrimary());
    EXPECT_EQ(tv.userId(), 1) << "no primary on this server: nothing happens";
    EXPECT_EQ(server.requests().size(), sent);
    EXPECT_EQ(bootProfileKey(tv.paths(), Json{{"id", 1}}, server.baseUrl()), folder);
}

// The same user id on two servers: two tokens, two folders, two entries.
TEST(CouchProfiles, OneUserIdOnTwoServers)
{
    // Olive has user id 1 on both servers, so the key "u1" alone cannot tell the two accounts
    // apart.
    TestServer first;
    TestServer second;
    Device tv(first.baseUrl());
    ASSERT_EQ(run(tv.auth().login("olive", "olive-pw")), std::nullopt);
    run(tv.profiles().ensureSelf());
    const QString onFirst = *tv.auth().bearer();

    // The address changes under the running registry. state() then lists only profiles of the new
    // server, while all() keeps those of both.
    tv.registry->holder(prefsProvider).update([&](const AppPrefs& p) {
        AppPrefs next = p;
        next.serverUrl = second.baseUrl();
        return next;
    });
    EXPECT_TRUE(tv.state().profiles.isEmpty()) << "the first server's profile is not shown";
    ASSERT_EQ(run(tv.auth().login("olive", "olive-pw")), std::nullopt);
    run(tv.profiles().ensureSelf());
    const QString onSecond = *tv.auth().bearer();
    // If the two tokens were equal, the checks on the separate entries below could not notice a
    // mix-up.
    ASSERT_NE(onFirst, onSecond);
    ASSERT_EQ(tv.profiles().all().size(), 2);
    EXPECT_FALSE(tv.state().byKey("u1")->primary) << "the device has its primary already";

    const auto& entries = tv.secrets->entries();
    EXPECT_EQ(entries.at(profileAccountName("u1", first.baseUrl())), onFirst);
    EXPECT_EQ(entries.at(profileAccountName("u1", second.baseUrl())), onSecond);
    // No token may lie under the bare key, where the second sign-in would overwrite the first.
    EXPECT_EQ(entries.count("u1"), 0u);
    // tokenOf takes only the key and resolves it against the server in the prefs, which is now the
    // second.
    EXPECT_EQ(run(tv.profiles().tokenOf("u1")), onSecond);
    const QString folder = profileAccountName("u1", second.baseUrl());
    EXPECT_EQ(tv.registry->read(activeAccountKeyProvider), folder);
    EXPECT_EQ(bootProfileKey(tv.paths(), Json{{"id", 1}}, second.baseUrl()), folder);
    // The same user id gives two answers: the folder name on the second server, and nullopt on the
    // first, where Olive is the primary and her files are in the root.
    EXPECT_EQ(bootProfileKey(tv.paths(), Json{{"id", 1}}, first.baseUrl()), std::nullopt);
}

} // namespace
} // namespace ombla::test
