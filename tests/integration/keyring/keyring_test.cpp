#include "account/auth_controller.h"
#include "core/json_file.h"
#include "core/prefs_store.h"
#include "core/token_store.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "support/async_test.h"
#include "travel/travel_store.h"
#include "tv/profile_secrets.h"
#include "tv/profiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Driven by run.sh in three phases against a real Secret Service: write in
// one process, read in a later one (after the keyring daemon restarted), and
// a session with no keyring at all. Without a phase the tests skip.
namespace {

constexpr const char* kToken = "tok-keyring-secret-7f3a";

QString phase()
{
    return qEnvironmentVariable("OMBLA_KEYRING_PHASE");
}

// The support folder lives in the throw-away home that all phases share.
QString supportDir()
{
    const QString dir = QDir::home().filePath(QStringLiteral("ombla-support"));
    QDir().mkpath(dir);
    return dir;
}

ombla::Json user()
{
    return ombla::Json{{"id", 7}, {"username", "ada"}};
}

std::unique_ptr<ombla::reg::Registry>
appRegistry(std::optional<QString> bootToken,
            std::shared_ptr<ombla::ProfileSecrets> profileSecrets = nullptr)
{
    using namespace ombla;
    // A closed loopback port: the sign-out call fails at once.
    PrefsStore prefsFile(AppPaths(supportDir()).prefsFile());
    AppPrefs prefs = prefsFile.load();
    prefs.serverUrl = QStringLiteral("http://127.0.0.1:9");
    prefsFile.save(prefs);
    std::vector<reg::Override> overrides{
        reg::overrideValue(appPathsProvider, AppPaths(supportDir())),
        reg::overrideValue(bootTokenProvider, bootToken),
    };
    if (profileSecrets) {
        overrides.push_back(reg::overrideValue(profileSecretsProvider, profileSecrets));
        // The app's own sign-in token is the other tests' to keep.
        overrides.push_back(reg::overrideValue(
            tokenStoreProvider, std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())));
    }
    return std::make_unique<reg::Registry>(std::move(overrides));
}

// Runs before the store-level test, whose read phase removes the token.
// The sign-in through the app: the sign-in state saved in one run is the boot
// token of the next; with no keyring the app stays signed in for the run,
// says so once, and a sign-out it cannot store is undone at the next start.
TEST(Keyring, SignInAcrossARestart)
{
    using namespace ombla;
    const QString p = phase();
    if (p.isEmpty())
        GTEST_SKIP() << "run through tests/integration/keyring/run.sh";
    auto store = std::make_shared<SecureTokenStore>();
    if (p == "write") {
        auto registry = appRegistry(std::nullopt);
        test::run(registry->holder(authProvider).adopt(QString::fromLatin1(kToken), user()));
        EXPECT_TRUE(registry->read(authProvider).signedIn());
        EXPECT_FALSE(registry->read(signInStorageNoticeProvider));
    } else if (p == "read") {
        const auto boot = test::run(readBootToken(store, supportDir()));
        EXPECT_EQ(boot, QString::fromLatin1(kToken));
        auto registry = appRegistry(boot);
        const AuthState s = registry->read(authProvider);
        EXPECT_TRUE(s.signedIn());
        ASSERT_TRUE(s.user) << "the cached user comes back with the token";
        EXPECT_EQ(s.user->id, 7);
        // This phase ends by removing the token (the test above), so the
        // keyring is clean for the next run.
    } else if (p == "none") {
        auto registry = appRegistry(std::nullopt);
        auto& auth = registry->holder(authProvider);
        int notices = 0;
        auto sub = registry->listen(signInStorageNoticeProvider,
                                    [&](auto&&, const auto& next) { notices += next.has_value(); });
        test::run(auth.adopt(QString::fromLatin1(kToken), user()), 60000);
        EXPECT_TRUE(registry->read(authProvider).signedIn()) << "signed in for this run";
        EXPECT_EQ(auth.bearer(), QString::fromLatin1(kToken));
        EXPECT_EQ(registry->read(signInStorageNoticeProvider), SignInStorageNotice::kSentence);
        test::run(auth.adopt(QString::fromLatin1(kToken), user()), 60000);
        registry->flush();
        EXPECT_EQ(notices, 1) << "said once per run";
        test::run(auth.logout(), 60000);
        EXPECT_FALSE(registry->read(authProvider).signedIn());
        // Nothing to restore at the next start: no keyring, no token.
        EXPECT_EQ(test::run(readBootToken(store, supportDir()), 60000), std::nullopt);
    }
}

TEST(Keyring, TokenSurvivesARestartAndNoKeyringIsReported)
{
    const QString p = phase();
    if (p.isEmpty())
        GTEST_SKIP() << "run through tests/integration/keyring/run.sh";
    ombla::SecureTokenStore store;
    ombla::SecureProfileSecrets profiles;
    if (p == "write") {
        ombla::test::run(store.write(QString::fromLatin1(kToken)));
        ombla::test::run(profiles.write(QStringLiteral("u7"), QStringLiteral("profile-token-u7")));
        EXPECT_EQ(ombla::test::run(store.read()), QString::fromLatin1(kToken));
    } else if (p == "read") {
        EXPECT_EQ(ombla::test::run(store.read()), QString::fromLatin1(kToken));
        EXPECT_EQ(ombla::test::run(profiles.read(QStringLiteral("u7"))),
                  QStringLiteral("profile-token-u7"));
        // Removing is idempotent: a second delete of a missing entry is fine.
        ombla::test::run(store.write(std::nullopt));
        ombla::test::run(store.write(std::nullopt));
        EXPECT_EQ(ombla::test::run(store.read()), std::nullopt);
    } else if (p == "none") {
        EXPECT_THROW(ombla::test::run(store.write(QString::fromLatin1(kToken)), 60000),
                     ombla::SecureStorageError)
            << "without a keyring the write must fail, never fall back to a file";
        EXPECT_EQ(ombla::test::run(store.read(), 60000), std::nullopt);
        // The profile store swallows the failure and keeps the token for this
        // run only: the next start asks for the password again.
        ombla::test::run(profiles.write(QStringLiteral("u7"), QStringLiteral("x")), 60000);
        EXPECT_EQ(ombla::test::run(profiles.read(QStringLiteral("u7")), 60000),
                  QStringLiteral("x"));
        ombla::SecureProfileSecrets nextRun;
        EXPECT_EQ(ombla::test::run(nextRun.read(QStringLiteral("u7")), 60000), std::nullopt);
    } else {
        FAIL() << "unknown phase " << p.toStdString();
    }
}

// A couch profile's token through the profiles themselves: stored under the
// name of its key and server when TV mode makes the account a profile, read
// back after the daemon restarted; an entry named the old way (by the key
// alone) is read once and moved to its new name.
TEST(Keyring, CouchProfileTokensAcrossARestart)
{
    using namespace ombla;
    const QString p = phase();
    if (p.isEmpty() || p == "none")
        GTEST_SKIP() << "run through tests/integration/keyring/run.sh";
    const QString profileToken = QStringLiteral("couch-profile-secret-5b2e");
    const QString legacyToken = QStringLiteral("couch-legacy-secret-8c1d");
    auto storage = std::make_shared<SecureStorage>();
    auto secrets = std::make_shared<SecureProfileSecrets>(storage);
    const QString server = QStringLiteral("http://127.0.0.1:9");
    if (p == "write") {
        JsonFile::writeSync(AppPaths(supportDir()).profilesFile(),
                            Json{{"profiles",
                                  {{{"key", "u8"},
                                    {"server", json::str(server)},
                                    {"user", {{"id", 8}, {"username", "bo"}}}}}}});
        test::run(storage->write(SecureProfileSecrets::entryName("u8"), legacyToken), 60000);
        auto registry = appRegistry(std::nullopt, secrets);
        test::run(registry->holder(authProvider).adopt(profileToken, user()), 60000);
        test::run(registry->holder(profilesProvider).ensureSelf(), 60000);
        EXPECT_EQ(test::run(storage->read(SecureProfileSecrets::entryName(
                      profileAccountName(QStringLiteral("u7"), server)))),
                  profileToken);
    } else if (p == "read") {
        auto registry = appRegistry(std::nullopt, secrets);
        auto& profiles = registry->holder(profilesProvider);
        EXPECT_EQ(test::run(profiles.tokenOf(QStringLiteral("u7")), 60000), profileToken);
        EXPECT_EQ(test::run(profiles.tokenOf(QStringLiteral("u8")), 60000), legacyToken);
        EXPECT_EQ(test::run(storage->read(SecureProfileSecrets::entryName("u8")), 60000),
                  std::nullopt)
            << "moved to the name of its server";
        EXPECT_EQ(test::run(profiles.tokenOf(QStringLiteral("u8")), 60000), legacyToken);
        for (const char* key : {"u7", "u8"})
            test::run(storage->remove(SecureProfileSecrets::entryName(
                          profileAccountName(QString::fromLatin1(key), server))),
                      60000);
    }
}

// Trip pass texts and box tokens: on the keyring across a restart, never
// in travel.json; without a keyring they last for the run only.
TEST(Keyring, TravelCredentialsSurviveARestart)
{
    const QString p = phase();
    if (p.isEmpty())
        GTEST_SKIP() << "run through tests/integration/keyring/run.sh";
    const QString file = ombla::travelFileIn(supportDir());
    auto storage = std::make_shared<ombla::SecureStorage>();
    auto secrets = ombla::test::run(ombla::loadTravelSecrets(file, storage), 60000);
    ombla::TravelStore store(file, secrets);
    const QString passText = QStringLiteral("trip-pass-secret-91c2");
    const QString boxToken = QStringLiteral("box-token-secret-4d1e");
    const auto fileHolds = [&file](const QString& secret) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(secret.toUtf8());
    };
    if (p == "write" || p == "none") {
        if (p == "none")
            QFile::remove(file);
        store.setPasses({ombla::TripPassEntry::fromJson(
            ombla::Json{{"trip_id", 3},
                        {"token", passText.toStdString()},
                        {"box", {{"id", 7}, {"tls_spki", "pin="}}}})});
        store.setToken(7, boxToken);
        ombla::test::run(secrets->settled(), 60000);
        ASSERT_EQ(store.passes().size(), 1u);
        EXPECT_EQ(store.passes()[0].pass, passText);
        EXPECT_EQ(store.tokenFor(7), boxToken);
    } else if (p == "read") {
        ASSERT_EQ(store.passes().size(), 1u);
        EXPECT_EQ(store.passes()[0].pass, passText);
        EXPECT_EQ(store.tokenFor(7), boxToken);
    } else {
        FAIL() << "unknown phase " << p.toStdString();
    }
    EXPECT_FALSE(fileHolds(passText));
    EXPECT_FALSE(fileHolds(boxToken));
}

} // namespace
