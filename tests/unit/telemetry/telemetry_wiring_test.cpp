// The telemetry service and the outbox as the registry wires them: the
// listeners reach the service, the online flag and the trip passes land in
// their entries.

#include "services/telemetry_service_entry.h"
#include "unit/telemetry/telemetry_fixture.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "account/server_compat.h"
#include "api/connection_policy.h"
#include "companion/companion_support.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "support/async_test.h"
#include "travel/box_link.h"
#include "travel/server_discovery.h"
#include "travel/trip_passes.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// An account controller that starts signed in with the token "tok" and lets a test push later
// sign-ins and sign-outs through authProvider.
class PublishedAuth final : public AuthController
{
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("tok");
        return s;
    }
    // Builds a fresh state instead of editing the current one, so every field but the token goes
    // back to its default. A null token stands for signed out.
    void publish(std::optional<QString> token)
    {
        AuthState next;
        next.token = std::move(token);
        setState(next);
    }
};

// Finds nothing at once: the link's probe after new passes stays off the
// network.
struct NoBoxes final : ServerDiscovery
{
    QCoro::Task<QList<DiscoveredServer>> find(qint64) override { co_return {}; }
};

// Members are destroyed in reverse order, so the registry goes first, while the fakes, the
// temporary directory and the virtual clock still exist. Keep it declared last.
struct Wired
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<FakeApi> api = std::make_shared<FakeApi>();
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::unique_ptr<reg::Registry> registry;

    explicit Wired(std::optional<TripRoute> route = std::nullopt)
    {
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>([]() {
                                  return std::make_unique<PublishedAuth>();
                              })),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
            reg::overrideValue(tripRouteProvider, route),
            reg::overrideValue(serverDiscoveryProvider,
                               std::shared_ptr<ServerDiscovery>(std::make_shared<NoBoxes>())),
        });
    }
    TelemetryService& service() { return *registry->read(telemetryProvider); }
    // The cast holds only because the override above builds a PublishedAuth; another controller
    // there would make it undefined behaviour.
    PublishedAuth& auth() { return static_cast<PublishedAuth&>(registry->holder(authProvider)); }
};

TEST(TelemetryWiring, ListenersReachTheService)
{
    Wired w;
    w.service().start();
    // By 2 s both the start-up beat and the app_started batch have gone out.
    w.clock->advance(2'000);
    ASSERT_EQ(w.api->heartbeats.size(), 1u);
    // app_started went through the account's outbox to the events operation.
    ASSERT_EQ(w.api->eventBatches.size(), 1u);
    EXPECT_EQ(w.api->eventBatches[0][0]["type"], "app_started");

    w.registry->holder(nowPlayingProvider).set(NowPlaying{5, 10.0, 100.0, false});
    // Runs what is due without moving the time, so the second beat comes from the now-playing
    // change and not from the periodic tick.
    w.clock->runDue();
    ASSERT_EQ(w.api->heartbeats.size(), 2u) << "playback start beats at once";
    EXPECT_EQ(w.api->heartbeats[1]["now_playing"]["media_file_id"], 5);

    // Signs out and in again before any due work runs. The two changes together add one beat, from
    // 2 to 3, and one resume.
    w.auth().publish(std::nullopt);
    w.auth().publish(QStringLiteral("tok2"));
    w.clock->runDue();
    EXPECT_EQ(w.engine->resumed, 1) << "the sign-in resumes downloads paused for it";
    EXPECT_EQ(w.api->heartbeats.size(), 3u);
}

TEST(TelemetryWiring, PingFailureTurnsTheOnlineFlagOffAfterTheCurrentWork)
{
    Wired w;
    w.api->pingFails = true;
    // Wraps the void beat so that it answers true for Pending<bool>. The lambda captures nothing
    // and takes the task as a parameter, so the task lives in the coroutine's own frame after the
    // temporary lambda is gone.
    Pending<bool> p([](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(w.service().beat()));
    EXPECT_TRUE(w.registry->read(onlineProvider)) << "not inside the request's own work";
    w.clock->runDue();
    EXPECT_FALSE(w.registry->read(onlineProvider));
}

TEST(TelemetryWiring, TripPassesAreTakenOnlyFromTheHomeServer)
{
    for (bool onTrip : {false, true}) {
        SCOPED_TRACE(onTrip ? "on a trip" : "at home");
        Wired w(onTrip ? std::optional<TripRoute>(TripRoute{QStringLiteral("https://box:8443"),
                                                            QStringLiteral("t"), QString()})
                       : std::nullopt);
        // Both rounds are offered the same pass, so the route alone decides whether it is kept.
        w.api->answer.tripPasses = {Json{
            {"trip_id", 4}, {"token", "pass-4"}, {"box", Json{{"id", 7}, {"tls_spki", "pin"}}}}};
        Pending<bool> p([](QCoro::Task<void> t) -> QCoro::Task<bool> {
            co_await std::move(t);
            co_return true;
        }(w.service().beat()));
        // The beat ends without the clock moving, so the link read below already shows what it did
        // with the passes.
        ASSERT_TRUE(p.done);
        const BoxLink link = w.registry->read(boxLinkProvider);
        EXPECT_EQ(link.pass.has_value(), !onTrip);
    }
}

} // namespace
} // namespace ombla::test

namespace ombla::test {
namespace {

TEST(TelemetryWiring, CompanionServersGetTheQuickerBeatWhilePlaying)
{
    for (bool companion : {false, true}) {
        SCOPED_TRACE(companion ? "companion server" : "plain server");
        Wired w;
        Json caps = Json::array();
        if (companion)
            caps.push_back("companion.v1");
        w.registry->holder(compatProvider).setServer(Json{{"capabilities", caps}});
        EXPECT_EQ(w.registry->read(companionSupportedProvider), companion);
        // Set before the count is taken, so a beat caused by playback starting does not slip into
        // the difference.
        w.registry->holder(nowPlayingProvider).set(NowPlaying{5, 10.0, 100.0, false});
        w.service().start();
        w.clock->advance(2'000); // the start-up beat
        // The measured window runs from 2 s to 15 s. The companion server gets one beat in it, at
        // its end, and the plain server none.
        const auto before = w.api->heartbeats.size();
        w.clock->advance(13'000); // to the first 15 s tick
        EXPECT_EQ(w.api->heartbeats.size() - before, companion ? 1u : 0u);
    }
}

} // namespace
} // namespace ombla::test
