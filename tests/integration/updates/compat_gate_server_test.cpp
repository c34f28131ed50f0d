// The compatibility gate against the test server: the first answer of 426
// covers the app at once, and the downloads route opens under it.
#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "integration/live/live_kit.h"
#include "nav/route_location.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"
#include "support/async_test.h"
#include "ui/updates/compat_views.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

TEST(CompatGateAgainstServer, A426CoversTheAppAndDownloadsStayOpen)
{
    ScopedVirtualScheduler clock;
    TestServer server;
    AppPrefs prefs;
    prefs.serverUrl = server.baseUrl();
    DeviceInfo device;
    device.appVersion = QStringLiteral("1.4.0");
    device.platform = QStringLiteral("linux");
    reg::Registry registry(
        {reg::overrideValue(prefsProvider, prefs), reg::overrideValue(deviceInfoProvider, device),
         reg::overrideValue(tokenStoreProvider,
                            std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())),
         reg::overrideValue(bootTokenProvider, std::optional<QString>(QStringLiteral("tok-sam")))});
    reg::Registry::setCurrent(&registry);
    {
        CompatGateState gate;
        auto api = registry.read(apiProvider);
        run(api->health());
        EXPECT_EQ(gate.screen(), "none");

        server.control("POST", QStringLiteral("config"), {{"min_app", "2.3.0"}});
        EXPECT_THROW(run(api->heartbeat(Json::object())), ApiException);
        // The hook runs after the request's own processing, then the gate
        // follows in the same turn of the loop.
        ASSERT_TRUE(waitUntil(*clock, [&]() { return gate.screen() == "updateApp"; }));
        EXPECT_TRUE(gate.body().startsWith("This server needs Ombla 2.3 or later."));
        EXPECT_EQ(gate.buttonLabel(), "Get the latest Ombla");

        registry.holder(routeLocationProvider).set(QStringLiteral("/downloads"));
        ASSERT_TRUE(waitUntil(*clock, [&]() { return gate.screen() == "none"; }));
        registry.holder(routeLocationProvider).set(QStringLiteral("/"));
        ASSERT_TRUE(waitUntil(*clock, [&]() { return gate.screen() == "updateApp"; }));
    }
    reg::Registry::setCurrent(nullptr);
}

} // namespace
} // namespace ombla::test
