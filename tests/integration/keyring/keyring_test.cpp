#include "core/token_store.h"
#include "support/async_test.h"
#include "tv/profile_secrets.h"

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
        EXPECT_EQ(ombla::test::run(profiles.read(QStringLiteral("u7"))), QStringLiteral("profile-token-u7"));
        // Removing is idempotent: a second delete of a missing entry is fine.
        ombla::test::run(store.write(std::nullopt));
        ombla::test::run(store.write(std::nullopt));
        EXPECT_EQ(ombla::test::run(store.read()), std::nullopt);
    } else if (p == "none") {
        EXPECT_THROW(ombla::test::run(store.write(QString::fromLatin1(kToken)), 60000), ombla::SecureStorageError)
            << "without a keyring the write must fail, never fall back to a file";
        EXPECT_EQ(ombla::test::run(store.read(), 60000), std::nullopt);
        // The profile store swallows the failure (the profile signs in again).
        ombla::test::run(profiles.write(QStringLiteral("u7"), QStringLiteral("x")), 60000);
    } else {
        FAIL() << "unknown phase " << p.toStdString();
    }
}

} // namespace
