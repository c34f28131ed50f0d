// A keyring that refuses writes: the sign-in is never lost silently.

#include "auth_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

TEST(AuthStorage, UnsavedSignInStaysForThisRunAndSaysSoOnce)
{
    AuthKit kit;
    kit.store->broken = true;
    kit.api->answers["login"] =
        ScriptedApi::value(Json{{"token", "tok-1"}, {"user", userJson(1, "ada")}});
    int notices = 0;
    auto sub = kit.registry->listen(signInStorageNoticeProvider, [&](auto&&, const auto& next) {
        if (next)
            ++notices;
    });
    EXPECT_EQ(run(kit.auth().login(QStringLiteral("ada"), QStringLiteral("pw"))), std::nullopt);
    EXPECT_TRUE(kit.state().signedIn());
    EXPECT_EQ(kit.auth().bearer(), QStringLiteral("tok-1"));
    EXPECT_EQ(kit.registry->read(signInStorageNoticeProvider), SignInStorageNotice::kSentence);
    kit.registry->holder(signInStorageNoticeProvider).clear();
    // A second sign-in in the same run does not say it again.
    run(kit.auth().login(QStringLiteral("ada"), QStringLiteral("pw")));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(kit.registry->read(signInStorageNoticeProvider), std::nullopt);
}

TEST(AuthStorage, FailedRemovalLeavesAMarkerTheNextStartHonours)
{
    AuthKit kit(QStringLiteral("tok-old"), userJson(1, "ada"));
    kit.store->token = QStringLiteral("tok-old");
    kit.store->broken = true;
    run(kit.auth().logout());
    EXPECT_FALSE(kit.state().signedIn()) << "signed out locally all the same";
    EXPECT_TRUE(QFile::exists(kit.marker()));

    // Next start, keyring still refusing: signed out, marker kept.
    EXPECT_EQ(run(readBootToken(kit.store, kit.dir.path())), std::nullopt);
    EXPECT_TRUE(QFile::exists(kit.marker()));
    // Next start, keyring back: the old token is deleted, then the marker.
    kit.store->broken = false;
    EXPECT_EQ(run(readBootToken(kit.store, kit.dir.path())), std::nullopt);
    EXPECT_EQ(kit.store->token, std::nullopt);
    EXPECT_FALSE(QFile::exists(kit.marker()));
    // And from then on the stored token is read as usual.
    kit.store->token = QStringLiteral("tok-new");
    EXPECT_EQ(run(readBootToken(kit.store, kit.dir.path())), QStringLiteral("tok-new"));
}

TEST(AuthStorage, ServerEndedSignInThatCannotBeRemovedAlsoLeavesTheMarker)
{
    ScopedVirtualScheduler clock;
    AuthKit kit(QStringLiteral("tok-old"), userJson(1, "ada"));
    kit.store->broken = true;
    kit.auth().onUnauthorized();
    clock->runDue();
    EXPECT_TRUE(QFile::exists(kit.marker()));
}

TEST(AuthStorage, ALaterSavedSignInRemovesTheMarker)
{
    AuthKit kit(QStringLiteral("tok-old"), userJson(1, "ada"));
    kit.store->broken = true;
    run(kit.auth().logout());
    ASSERT_TRUE(QFile::exists(kit.marker()));
    kit.store->broken = false;
    kit.api->answers["login"] =
        ScriptedApi::value(Json{{"token", "tok-2"}, {"user", userJson(1, "ada")}});
    run(kit.auth().login(QStringLiteral("ada"), QStringLiteral("pw")));
    EXPECT_FALSE(QFile::exists(kit.marker())) << "the next start must keep tok-2";
    EXPECT_EQ(run(readBootToken(kit.store, kit.dir.path())), QStringLiteral("tok-2"));
}

} // namespace
} // namespace ombla::test
