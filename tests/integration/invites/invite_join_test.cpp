// The onboarding facts around a join with an invite, against the test
// server: the arrival is marked before the join is sent, kept when it
// succeeds, and undone when it fails.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/connection_policy.h"
#include "core/json_file.h"
#include "core/prefs_store.h"
#include "growth/growth_state.h"
#include "growth/invite_preview.h"
#include "integration/api/server_client_kit.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Drives a join through a registry wired to a temporary folder and a test server, then checks the
// growth state both in memory and in growth.json. The constructor saves the server address to the
// prefs file first and builds the registry second. join() then runs the mark, join and undo
// sequence, and the tests look at growth() and saved() afterwards. One case expects the welcome
// names to stay, the other expects a refused code to leave nothing behind.
struct JoinKit
{
    explicit JoinKit(TestServer& server)
    {
        PrefsStore prefsFile(AppPaths(dir.path()).prefsFile());
        AppPrefs prefs = prefsFile.load();
        prefs.serverUrl = server.baseUrl();
        // Saved before the registry exists, so whatever reads the prefs file under the overridden
        // paths finds the test server's address.
        prefsFile.save(prefs);
        DeviceInfo device;
        device.appVersion = QStringLiteral("1.4.0");
        device.platform = QStringLiteral("linux");
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(bootTokenProvider, std::optional<QString>()),
            reg::overrideValue(tokenStoreProvider, std::shared_ptr<TokenStore>(store)),
            reg::overrideValue(tripRouteProvider, std::optional<TripRoute>()),
        });
    }

    // What the join step does around the request: mark, join, undo on failure.
    std::optional<QString> join(const QString& code, const std::optional<InvitePreview>& preview)
    {
        auto& growth = registry->holder(growthProvider);
        growth.joinedWithInvite(preview ? preview->host : std::nullopt,
                                preview ? preview->serverName : std::nullopt);
        auto& auth = registry->holder(authProvider);
        auto sent = run(auth.join(code, QStringLiteral("Nia"), QStringLiteral("long enough"),
                                  QStringLiteral("nia")));
        // A value here is the error sentence and nullopt means success, so the undo runs on
        // failure only.
        if (sent)
            growth.joinFailed();
        return sent;
    }

    GrowthState growth() { return registry->read(growthProvider); }
    std::optional<Json> saved() const
    {
        // Reads the file afresh on each call, so it shows what reached the disk and not what the
        // registry holds.
        return JsonFile::readSync(QDir(dir.path()).filePath(QStringLiteral("growth.json")));
    }

    // Declared before the registry: members are destroyed in reverse order, so the folder outlives
    // everything that may still write to it.
    QTemporaryDir dir;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    std::unique_ptr<reg::Registry> registry;
};

TEST(InviteJoin, ASuccessfulJoinKeepsTheWelcome)
{
    TestServer server;
    JoinKit kit(server);
    InviteApi api;
    const auto preview = run(api.preview(server.baseUrl(), QStringLiteral("ABCD-EFGH")));
    ASSERT_TRUE(preview.has_value());

    // The preview was asked for in capitals and the join sends small letters; both have to reach
    // the same invite.
    EXPECT_EQ(kit.join(QStringLiteral("abcd-efgh"), preview), std::nullopt);
    EXPECT_TRUE(kit.registry->read(authProvider).signedIn());
    const GrowthState after = kit.growth();
    EXPECT_TRUE(after.arrivedViaInvite);
    EXPECT_EQ(after.welcomeFrom, QStringLiteral("Mara Quill"));
    EXPECT_EQ(after.welcomeServer, QStringLiteral("Test Home"));
    EXPECT_EQ(kit.saved()->at("welcome_from"), "Mara Quill");
}

TEST(InviteJoin, AFailedJoinRestoresTheArrival)
{
    TestServer server;
    JoinKit kit(server);
    // There is no preview here, so the mark carries no names and the undo has to take back the
    // arrival flag itself.
    EXPECT_EQ(kit.join(QStringLiteral("used-1"), std::nullopt),
              QStringLiteral("That invite code was already used."));
    EXPECT_FALSE(kit.registry->read(authProvider).signedIn());
    EXPECT_EQ(kit.growth(), GrowthState{});
    // The undo reaches the file too. The keys stay, holding false and null, and at() would throw
    // if one were missing.
    EXPECT_EQ(kit.saved()->at("arrived_via_invite"), false);
    EXPECT_EQ(kit.saved()->at("welcome_from"), nullptr);
}

} // namespace
} // namespace ombla::test
