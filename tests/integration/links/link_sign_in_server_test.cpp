// Code sign-in and approval against the test server, through the app's
// own wiring (its client, sign-in state and dialog entry), with the poll
// timer on the virtual clock.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/connection_policy.h"
#include "core/prefs_store.h"
#include "growth/link_dialogs.h"
#include "integration/api/server_client_kit.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "support/wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Runs code sign-in and code approval through the registry's dialog holder against a test server,
// with poll time under the tests' control. A test opens a dialog, takes its flow object from the
// dialog list, and steps it with tick() or settleWhile(). Answers arrive on the real event loop
// while the poll timer moves only with the virtual clock, so a poll needs both. The dialog's
// pending result ends with the flow: true after a sign-in or an approval, false when an expired
// code is cancelled.
struct LinkKit
{
    // Without a token the kit starts signed out, as the sign-in tests need; the approval test
    // passes one in.
    explicit LinkKit(TestServer& server, std::optional<QString> token = std::nullopt)
        : server(server)
    {
        PrefsStore prefsFile(AppPaths(dir.path()).prefsFile());
        AppPrefs prefs = prefsFile.load();
        prefs.serverUrl = server.baseUrl();
        prefsFile.save(prefs);
        DeviceInfo device;
        device.appVersion = QStringLiteral("1.4.0");
        device.platform = QStringLiteral("linux");
        device.name = QStringLiteral("Kitchen laptop");
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(bootTokenProvider, token),
            reg::overrideValue(tokenStoreProvider, std::shared_ptr<TokenStore>(store)),
            reg::overrideValue(tripRouteProvider, std::optional<TripRoute>()),
        });
        // Counts sign-ins so a test can tell one from two. The listener holds this, so the kit
        // must stay where it was built.
        registry->holder(authProvider).addSignInListener([this]() { ++signIns; });
    }

    LinkDialogs& dialogs() { return registry->holder(linkDialogsProvider); }
    // Gives the flow of the last dialog in the list, or null when none is open or that dialog
    // holds another type of flow. The caller does not own the pointer.
    template <typename Flow> Flow* flow()
    {
        const auto open = registry->read(linkDialogsProvider).dialogs;
        if (open.isEmpty())
            return nullptr;
        return qobject_cast<Flow*>(
            open.back().toMap().value(QStringLiteral("flow")).value<QObject*>());
    }
    int polls() { return int(server.requests(QStringLiteral("/api/auth/link/poll")).size()); }
    // One tick of the poll timer, then the real loop until that poll answered.
    void tick(LinkSignInFlow* flow)
    {
        // Advancing by one interval starts the poll within the call, so pollInFlight() is already
        // true when the wait begins. If the flow has stopped polling, nothing is in flight and the
        // wait ends at once.
        clock->advance(LinkSignInFlow::kPollMs);
        settleWhile([flow]() { return flow->pollInFlight(); });
    }
    // Turns the real event loop in 10 ms slices while busy() holds. The limit is measured in real
    // time because the virtual clock stands still here, so a stuck flow throws after about 10
    // seconds instead of hanging the run.
    static void settleWhile(const std::function<bool()>& busy, int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (busy()) {
            if (t.elapsed() > timeoutMs)
                throw std::runtime_error("still busy");
            ombla::test::waitForEvents(10);
        }
    }

    // The first member, so it is in place before the registry builds anything that sets a timer,
    // and it goes away only after the registry has.
    ScopedVirtualScheduler clock;
    TestServer& server;
    QTemporaryDir dir;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    std::unique_ptr<reg::Registry> registry;
    int signIns = 0;
};

TEST(LinkSignInServer, ApprovedOnTheThirdPollSignsInOnceEvenWhenThatPollIsSlow)
{
    TestServer server;
    LinkKit kit(server);
    Pending<bool> dialog(kit.dialogs().showSignIn());
    auto* flow = kit.flow<LinkSignInFlow>();
    ASSERT_NE(flow, nullptr);
    // The flow spins until the start request is answered, so the code can be read only after this
    // wait.
    LinkKit::settleWhile([flow]() { return flow->spinning(); });
    ASSERT_TRUE(flow->code().has_value());
    const QString code = *flow->code();
    EXPECT_EQ(code.size(), 6);
    const Json start = server.requests(QStringLiteral("/api/auth/link/start"))[0]["json"];
    EXPECT_EQ(start["device"]["name"], "Kitchen laptop");
    EXPECT_EQ(start["device"]["platform"], "linux");
    EXPECT_TRUE(start["device"].contains("device_uid"));
    EXPECT_FALSE(start["device"].contains("group_uid"));

    kit.tick(flow);
    kit.tick(flow);
    EXPECT_EQ(kit.polls(), 2);
    EXPECT_FALSE(kit.registry->read(authProvider).signedIn());

    // The owner approves on another device; the next poll is slow.
    ServerClientKit owner(server);
    EXPECT_EQ(run(owner.api->linkLookup(code))["device"]["name"], "Kitchen laptop");
    run(owner.api->linkApprove(code));
    // The rule only slows this poll by 700 ms of real time; the route still gives its own answer,
    // which carries the approval.
    server.next({{"path", "/api/auth/link/poll"}, {"delay_ms", 700}});

    kit.clock->advance(LinkSignInFlow::kPollMs);
    ASSERT_TRUE(flow->pollInFlight());
    // Three more intervals pass while the third poll is open. That poll must hold back new ones:
    // if each interval sent its own, the count below would be 2 + 1 + 3 = 6 instead of 3.
    for (int i = 0; i < 3; ++i)
        kit.clock->advance(LinkSignInFlow::kPollMs);
    detail::spin(dialog.done, 10000);
    EXPECT_EQ(dialog.value, true);
    EXPECT_EQ(kit.polls(), 3);
    EXPECT_EQ(kit.signIns, 1);
    const AuthState auth = kit.registry->read(authProvider);
    ASSERT_TRUE(auth.signedIn());
    ASSERT_TRUE(auth.user.has_value());
    EXPECT_EQ(auth.user->username, QStringLiteral("olive"));
    EXPECT_EQ(kit.store->token(), auth.token);

    // Three intervals after the sign-in, the count must still be 3, which shows that the timer
    // stopped with the dialog.
    for (int i = 0; i < 3; ++i)
        kit.clock->advance(LinkSignInFlow::kPollMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(kit.polls(), 3);
    EXPECT_TRUE(kit.registry->read(linkDialogsProvider).dialogs.isEmpty());
}

TEST(LinkSignInServer, AnExpiredCodeStopsThePolling)
{
    TestServer server;
    LinkKit kit(server);
    Pending<bool> dialog(kit.dialogs().showSignIn());
    auto* flow = kit.flow<LinkSignInFlow>();
    LinkKit::settleWhile([flow]() { return flow->spinning(); });
    // A sticky rule also answers later polls, so a flow that kept polling would meet the same
    // refusal and show up in the count.
    server.next({{"path", "/api/auth/link/poll"},
                 {"sticky", true},
                 {"status", 410},
                 {"body", {{"error", "link_expired"}, {"message", "That code ran out."}}}});
    kit.tick(flow);
    EXPECT_EQ(flow->error(), LinkSignInFlow::kRanOut);
    for (int i = 0; i < 3; ++i)
        kit.tick(flow);
    // Four ticks in all but one poll: the first brought the 410 and the other three sent nothing.
    EXPECT_EQ(kit.polls(), 1);
    // An expired code does not close the dialog; its result stays pending until cancel() ends it
    // with false.
    EXPECT_FALSE(dialog.done);
    flow->cancel();
    detail::spin(dialog.done, 5000);
    EXPECT_EQ(dialog.value, false);
}

TEST(LinkSignInServer, AServerWithoutCodeSignInSaysSo)
{
    TestServer server;
    LinkKit kit(server);
    // Queued before the dialog opens, because showSignIn() leads to the start request without a
    // further call.
    server.next({{"path", "/api/auth/link/start"},
                 {"status", 404},
                 {"body", {{"error", "not_found"}, {"message", "Nothing here."}}}});
    Pending<bool> dialog(kit.dialogs().showSignIn());
    auto* flow = kit.flow<LinkSignInFlow>();
    LinkKit::settleWhile([flow]() { return flow->spinning(); });
    EXPECT_EQ(flow->error(), LinkSignInFlow::kNotSupported);
    EXPECT_FALSE(flow->polling());
    // With no code there is nothing to poll for, so a whole interval passes and the count stays 0.
    kit.tick(flow);
    EXPECT_EQ(kit.polls(), 0);
    flow->cancel();
    detail::spin(dialog.done, 5000);
}

TEST(LinkApproveServer, LooksUpAndApprovesOnlyRealCodes)
{
    TestServer server;
    // A device that waits for approval, started as a TV would.
    http::HttpClientOptions options;
    options.baseUrl = server.baseUrl();
    // This client is given no token: a device asking for a code is not signed in yet, and the
    // start call has to work for it.
    HttpOmblaApi bare(std::make_shared<http::HttpClient>(options));
    const Json started = run(bare.linkStart(Json{{"name", "Den TV"}}));
    const QString code = json::qstr(started["code"].get<std::string>());

    LinkKit kit(server, QStringLiteral("tok-ada"));
    server.control("DELETE", QStringLiteral("requests"));

    struct Case
    {
        const char* typed;
        bool sent;
        std::optional<QString> error;
    };
    // A code is six digits. 12345 is one short and 12345a ends in a letter, so neither is sent;
    // 000000 has the right form, costs one lookup, and is refused only by the server. All three
    // end in the same message.
    const std::vector<Case> refused = {
        {"12345", false, LinkApproveFlow::kWrongCode},
        {"12345a", false, LinkApproveFlow::kWrongCode},
        {"000000", true, LinkApproveFlow::kWrongCode},
    };
    for (const auto& c : refused) {
        LinkApproveArgs args;
        args.code = QString::fromLatin1(c.typed);
        Pending<bool> dialog(kit.dialogs().showApprove(args));
        auto* flow = kit.flow<LinkApproveFlow>();
        // The flow looks up the code from its arguments by itself, so the test only waits.
        LinkKit::settleWhile([flow]() { return flow->busy(); });
        EXPECT_EQ(flow->error(), c.error) << c.typed;
        const auto lookups = server.requests(QStringLiteral("/api/auth/link/*"));
        EXPECT_EQ(lookups.size(), c.sent ? 1u : 0u) << c.typed;
        if (c.sent) {
            EXPECT_EQ(lookups[0]["path"], "/api/auth/link/000000");
        }
        // Each row counts its own lookups, so the log is emptied again. The dialog is closed too,
        // since flow() picks the last one open.
        server.control("DELETE", QStringLiteral("requests"));
        flow->cancel();
        detail::spin(dialog.done, 5000);
    }

    LinkApproveArgs args;
    args.code = code;
    Pending<bool> dialog(kit.dialogs().showApprove(args));
    auto* flow = kit.flow<LinkApproveFlow>();
    LinkKit::settleWhile([flow]() { return flow->busy(); });
    EXPECT_EQ(flow->deviceName(), QStringLiteral("Den TV"));
    flow->next();
    // The wait ends on an approval or an error, so a refusal fails the next check at once instead
    // of running into the time limit.
    LinkKit::settleWhile([flow]() { return !flow->approved() && !flow->error(); });
    EXPECT_TRUE(flow->approved());
    const auto approved = server.requests(QStringLiteral("/api/auth/link/approve"));
    // Stops the test here when nothing was sent, since the next line reads the first entry.
    ASSERT_EQ(approved.size(), 1u);
    EXPECT_EQ(approved[0]["json"], (Json{{"code", code.toStdString()}}));
    flow->done();
    detail::spin(dialog.done, 5000);
    EXPECT_EQ(dialog.value, true);
}

} // namespace
} // namespace ombla::test
