// The live channel, the clock and the compatibility watch wired through the
// app's own entries (sign-in, HTTP client, API) against the test server.
#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "account/server_compat.h"
#include "integration/live/live_kit.h"
#include "services/clock_sync.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

TEST(LiveAppEntries, SignedInServicesReachTheServer)
{
    ScopedVirtualScheduler clock;
    TestServer server({QStringLiteral("--min-app"), QStringLiteral("1.5.0")});
    AppPrefs prefs;
    prefs.serverUrl = server.baseUrl();
    DeviceInfo device;
    device.appVersion = QStringLiteral("1.4.0");
    device.platform = QStringLiteral("linux");
    std::shared_ptr<TokenStore> tokens = std::make_shared<MemoryTokenStore>();
    reg::Registry registry(
        {reg::overrideValue(prefsProvider, prefs), reg::overrideValue(deviceInfoProvider, device),
         reg::overrideValue(tokenStoreProvider, tokens),
         reg::overrideValue(bootTokenProvider,
                            std::optional<QString>(QStringLiteral("tok-olive")))});

    auto live = startLiveChannel(registry);
    auto channel = registry.read(liveChannelProvider);
    auto compat = startCompat(registry, channel->connectedChanges());
    auto sync = registry.read(clockSyncProvider);
    sync->start();

    // The live answer and the clock are refused with 426 to this app
    // version: the channel keeps retrying, the compat record arrives from
    // server info, which answers every version.
    ASSERT_TRUE(
        waitUntil(*clock, [&]() { return registry.read(compatProvider).server.has_value(); }));
    EXPECT_EQ(registry.read(compatProvider).server->minApp, QStringLiteral("1.5.0"));
    EXPECT_TRUE(registry.read(belowServerMinAppProvider));
    // The client's 426 hook marks the app too old.
    ASSERT_TRUE(waitUntil(*clock, [&]() { return registry.read(compatProvider).tooOld; }));
    EXPECT_FALSE(sync->accepted().has_value());

    // With a lower minimum the channel connects on its next attempt, and
    // the reconnection refreshes the record.
    server.control("POST", QStringLiteral("config"), {{"min_app", "1.3.0"}});
    ASSERT_TRUE(waitUntil(*clock, [&]() {
        clock->advance(1000);
        return channel->isConnected();
    }));
    ASSERT_TRUE(waitUntil(*clock, [&]() {
        return registry.read(compatProvider).server->minApp == QStringLiteral("1.3.0");
    }));
    EXPECT_FALSE(registry.read(belowServerMinAppProvider));
    EXPECT_FALSE(registry.read(compatProvider).tooOld);
    // The clock's own start-up pass may still be out (a second pass then
    // returns at once), so ask again until a sample is taken.
    EXPECT_TRUE(waitUntil(*clock, [&]() {
        if (!sync->accepted())
            detach(sync->sync(), QStringLiteral("test"));
        return sync->accepted().has_value();
    }));
    const auto seen = server.requests(QStringLiteral("/api/live"));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(TestServer::header(seen.back(), QStringLiteral("authorization")), "Bearer tok-olive");

    // The server ends the sign-in: the reconnection's 401 signs the user
    // out, and that stops the channel.
    server.control("POST", QStringLiteral("revoke"), {{"token", "tok-olive"}});
    ASSERT_TRUE(waitUntil(*clock, [&]() { return !channel->isConnected(); }));
    clock->advance(1000);
    EXPECT_TRUE(waitUntil(*clock, [&]() {
        registry.flush();
        return !channel->isRunning();
    }));
    EXPECT_FALSE(registry.read(authProvider).signedIn());
    sync->stop();
}

} // namespace
} // namespace ombla::test
