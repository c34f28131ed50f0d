// The server clock estimate against the test server on the real clock, and
// the compatibility state against real 426 and server-info answers.
#include "account/server_compat.h"
#include "core/mono_clock.h"
#include "integration/api/server_client_kit.h"
#include "services/clock_sync.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"
#include "support/wait_until.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <limits>

namespace ombla::test {
namespace {

QCoro::Task<qint64> serverTime(OmblaApi* api)
{
    auto asking = api->serverTimeMs();
    const qint64 ms = co_await std::move(asking);
    co_return ms;
}

// With the server 5 s ahead and every answer 50 ± 20 ms late, the delay
// split around the server's reading of its clock, the estimate lands
// within 15 ms of the true offset. Of three passes the best must: on a
// loaded machine a pass can have its answer handled late, which no
// estimate can tell from a longer way back. An estimate that did not split
// the round trip would be off by half of it, 15 to 35 ms, on every pass.
TEST(ClockAccuracy, SkewedServerWithJitteredDelays)
{
    TestServer server;
    ServerClientKit kit{server};
    constexpr qint64 kSkewMs = 5000;
    server.control("POST", QStringLiteral("clock"),
                   {{"skew_ms", kSkewMs},
                    {"delay_ms", 50},
                    {"jitter_ms", 20},
                    {"seed", 20261215},
                    {"read_at", 0.5}});
    // The real clock: round trips are what is measured.
    Scheduler& real = Scheduler::instance();
    MonoClock mono(&real);
    ClockSync sync([&kit]() { return serverTime(kit.api.get()); }, &mono);

    qint64 worst = 0;
    qint64 best = std::numeric_limits<qint64>::max();
    qint64 bestNow = std::numeric_limits<qint64>::max();
    for (int pass = 0; pass < 3; ++pass) {
        const bool changed = run(sync.sync(true), 20000);
        EXPECT_TRUE(changed || pass > 0);
        ASSERT_TRUE(sync.accepted());
        // Both processes read the same wall clock; the true offset of the
        // server against the monotonic clock is the skew plus how far the
        // wall clock is from the monotonic one.
        const qint64 truth = kSkewMs + (real.wallMs() - mono.nowMs());
        const qint64 error = sync.accepted()->offsetMs - truth;
        std::cout << "clock pass " << pass << ": offset " << sync.accepted()->offsetMs
                  << " ms, rtt " << sync.accepted()->rttMs << " ms, error " << error << " ms\n";
        worst = std::max(worst, std::llabs(error));
        best = std::min(best, std::llabs(error));
        EXPECT_GE(sync.accepted()->rttMs, 30);
        const qint64 nowError = sync.serverNow() - (real.wallMs() + kSkewMs);
        bestNow = std::min(bestNow, std::llabs(nowError));
    }
    EXPECT_LE(best, 15);
    EXPECT_LE(bestNow, 15);
    RecordProperty("worst_error_ms", int(worst));
}

// A 426 marks the app too old; a later server answer with a lower minimum
// clears it.
TEST(CompatServer, TooOldThenLowerMinimum)
{
    TestServer server({QStringLiteral("--min-app"), QStringLiteral("1.5.0")});
    ServerClientKit kit{server};
    DeviceInfo device;
    device.appVersion = QStringLiteral("1.4.0");
    std::shared_ptr<OmblaApi> api = std::make_shared<HttpOmblaApi>(kit.client);
    reg::Registry registry(
        {reg::overrideValue(deviceInfoProvider, device),
         reg::overrideValue(prefsProvider, AppPrefs{}), reg::overrideValue(serviceApiProvider, api),
         reg::overrideValue(serviceTokenProvider, std::optional<QString>(QStringLiteral("tok")))});
    auto& compat = registry.holder(compatProvider);

    const auto refused = outcomeOf(api->bytes(QStringLiteral("/api/titles")));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->status(), 426);
    // The client's hooks run in the work queued after the answer.
    QElapsedTimer waited;
    waited.start();
    while (kit.tooOld.empty() && waited.elapsed() < 5000)
        ombla::test::waitForEvents(20);
    ASSERT_EQ(kit.tooOld.size(), 1u);
    compat.appTooOld(kit.tooOld[0]); // what the client's 426 hook does
    EXPECT_TRUE(registry.read(compatProvider).tooOld);
    EXPECT_EQ(registry.read(compatProvider).minApp, QStringLiteral("1.5.0"));
    EXPECT_TRUE(registry.read(belowServerMinAppProvider));

    run(compat.refresh());
    EXPECT_TRUE(registry.read(compatProvider).tooOld); // the server still says 1.5.0

    server.control("POST", QStringLiteral("config"), {{"min_app", "1.3.0"}});
    run(compat.refresh());
    const CompatState s = registry.read(compatProvider);
    EXPECT_FALSE(s.tooOld);
    EXPECT_EQ(s.minApp, QStringLiteral("1.3.0"));
    ASSERT_TRUE(s.server);
    EXPECT_TRUE(s.server->version.has_value());
    EXPECT_FALSE(registry.read(belowServerMinAppProvider));
}

} // namespace
} // namespace ombla::test
