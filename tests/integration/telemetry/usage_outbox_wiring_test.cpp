// The account's usage-event outbox as the registry builds it, against the
// test server: sending follows the sign-in, and a sign-in to another server
// drops what was queued for the first one.

#include "telemetry/telemetry_entries.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "integration/api/server_client_kit.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// The sign-in state without the sign-in flows: the test publishes it.
class PublishedAuth final : public AuthController
{
public:
    AuthState build(reg::Ref&) override { return {}; }
    void publish(std::optional<QString> token)
    {
        AuthState next;
        next.token = std::move(token);
        setState(next);
    }
};

struct Wiring
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    TestServer server;
    ServerClientKit kit{server};
    std::unique_ptr<reg::Registry> registry;

    Wiring()
    {
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>([]() {
                                  return std::make_unique<PublishedAuth>();
                              })),
            reg::overrideValue(apiProvider,
                               std::shared_ptr<OmblaApi>(kit.api.get(), [](OmblaApi*) {})),
        });
    }
    PublishedAuth& auth() { return static_cast<PublishedAuth&>(registry->holder(authProvider)); }
    void serverUrl(const QString& url)
    {
        registry->holder(prefsProvider).update([url](const AppPrefs& p) {
            return p.copyWith({.serverUrl = url});
        });
    }
    // The events the server holds once the outbox is empty (bounded wait).
    Json posted(EventQueue& q, std::size_t expect)
    {
        Json events;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10'000) {
            events = server.control("GET", QStringLiteral("world"))["events"];
            if (events.size() >= expect && q.size() == 0)
                break;
            drainEvents();
        }
        return events;
    }
};

TEST(UsageOutboxWiring, SendsWhileSignedInToTheServerOfTheSignIn)
{
    Wiring w;
    w.serverUrl(w.server.baseUrl());
    auto q = w.registry->read(eventQueueProvider);
    EXPECT_FALSE(q->enabled()) << "signed out at start";
    q->add(QStringLiteral("app_started"), Json{{"n", 0}});
    w.clock->advance(10'000);
    EXPECT_EQ(q->size(), 1u);

    w.auth().publish(QStringLiteral("tok-olive"));
    w.registry->flush();
    EXPECT_TRUE(q->enabled());
    w.clock->advance(2'000);
    Json events = w.posted(*q, 1);
    ASSERT_EQ(events.size(), 1u) << "the signed-out spell goes to the first sign-in";

    // Two events tied to this server (one from a spell that the sign-in took
    // over, one queued while signed in, both held back), a sign-out, one
    // more event, then a sign-in to another server: the two never leave.
    w.auth().publish(std::nullopt);
    w.registry->flush();
    q->add(QStringLiteral("playback_started"), Json{{"n", 1}});
    w.auth().publish(QStringLiteral("tok-olive"));
    w.registry->flush();
    q->setEnabled(false); // as if the server could not be reached
    q->add(QStringLiteral("playback_stopped"), Json{{"n", 2}});
    w.auth().publish(std::nullopt);
    w.registry->flush();
    q->add(QStringLiteral("disk_low"), Json{{"n", 3}}); // the spell
    EXPECT_EQ(q->size(), 3u);

    w.serverUrl(QStringLiteral("http://localhost:") + QString::number(w.server.port()));
    w.auth().publish(QStringLiteral("tok-ada"));
    w.registry->flush();
    ASSERT_EQ(q->size(), 1u);
    EXPECT_EQ(q->items()[0]["type"], "disk_low");
    w.clock->advance(2'000);
    events = w.posted(*q, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["type"], "disk_low");
}

TEST(UsageOutboxWiring, ARefusedBatchDoesNotHoldBackTheNext)
{
    Wiring w;
    w.serverUrl(w.server.baseUrl());
    w.auth().publish(QStringLiteral("tok-olive"));
    auto q = w.registry->read(eventQueueProvider);
    w.server.next(Json{{"path", "/api/events"}, {"status", 422}, {"body", {{"error", "bad"}}}});
    q->add(QStringLiteral("bad_one"));
    w.clock->advance(2'000);
    QElapsedTimer t;
    t.start();
    while (q->size() && t.elapsed() < 10'000)
        drainEvents();
    EXPECT_EQ(q->size(), 0u) << "the refused batch is gone";
    q->add(QStringLiteral("good_one"));
    w.clock->advance(2'000);
    const Json events = w.posted(*q, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["type"], "good_one");
}

} // namespace
} // namespace ombla::test
