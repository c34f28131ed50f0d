// The sign-in state over the app's own client against the test server:
// sign in, reload the user, renew the session, sign out, a revoked token,
// and what the request log keeps of all that.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/connection_policy.h"
#include "core/app_log.h"
#include "integration/api/server_client_kit.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "support/wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Runs the app's sign-in code against a local TestServer, with the real registry and client but an
// in-memory token store and a temporary directory. The kit writes the preferences and the token
// first and builds the registry afterwards, so that everything read through it finds the test's
// server address. Tests then act through the auth controller or the raw client and compare four
// places: the published state, the stored token, the server's request record and the app log. Much
// of the work finishes on the event loop, so tests wait or drain events before they look.
struct AppKit
{
    explicit AppKit(TestServer& server, std::optional<QString> bootToken = std::nullopt,
                    std::optional<TripRoute> route = std::nullopt)
        : server(server)
    {
        // Uses the same directory as the appPathsProvider override below. Loading before saving
        // changes the server address and keeps the other preferences as they were.
        PrefsStore prefsFile(AppPaths(dir.path()).prefsFile());
        AppPrefs prefs = prefsFile.load();
        prefs.serverUrl = server.baseUrl();
        prefsFile.save(prefs);
        DeviceInfo device;
        device.appVersion = QStringLiteral("1.4.0");
        device.platform = QStringLiteral("linux");
        // The store and bootTokenProvider get the same value, so the kit starts either signed in
        // on both sides or, with no token, signed out on both.
        run(store->write(bootToken));
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(bootTokenProvider, bootToken),
            reg::overrideValue(tokenStoreProvider, std::shared_ptr<TokenStore>(store)),
            reg::overrideValue(tripRouteProvider, route),
        });
        // The log belongs to the whole process. Its length now marks where this kit's own lines
        // begin.
        logStart = appLog().recent().size();
    }

    AuthController& auth() { return registry->holder(authProvider); }
    AuthState state() { return registry->read(authProvider); }
    std::shared_ptr<OmblaApi> api() { return registry->read(apiProvider); }
    std::shared_ptr<http::HttpClient> client() { return registry->read(httpClientProvider); }

    // Spins the event loop until cond holds (bounded).
    template <typename F> bool waitFor(F cond, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        // Waits in slices of 20 ms, so the limit can be overrun by about one slice.
        while (!cond() && t.elapsed() < ms)
            ombla::test::waitForEvents(20);
        // Asks once more, so a condition that came true during the last slice still counts.
        return cond();
    }

    // The request log lines written since the kit was made.
    std::vector<LogRecord> apiLines()
    {
        // Lets work that is already queued write its lines before the log is copied.
        drainEvents();
        std::vector<LogRecord> out;
        const auto all = appLog().recent();
        for (qsizetype i = logStart; i < all.size(); ++i) {
            if (all[i].component == u"api")
                out.push_back(all[i]);
        }
        return out;
    }

    // Only a reference, so a test must declare its server before the kit.
    TestServer& server;
    QTemporaryDir dir;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    // Members are destroyed in reverse order, so the registry goes before the store and the
    // directory that its objects use.
    std::unique_ptr<reg::Registry> registry;
    qsizetype logStart = 0;
};

// Gives the whole header value, scheme included, such as "Bearer tok-ada". A request without the
// header gives an empty string, so a comparison fails cleanly.
QString bearerOf(const Json& recorded)
{
    const Json h = TestServer::header(recorded, QStringLiteral("authorization"));
    return h.is_string() ? json::qstr(h.get<std::string>()) : QString();
}

TEST(AuthSession, SignInReloadRenewAndSignOut)
{
    TestServer server;
    AppKit kit(server);
    // login returns no value on success and a message for the user on failure.
    EXPECT_EQ(run(kit.auth().login(QStringLiteral("olive"), QStringLiteral("olive-pw"))),
              std::nullopt);
    ASSERT_TRUE(kit.state().signedIn());
    ASSERT_TRUE(kit.state().user);
    EXPECT_EQ(kit.state().user->username, "olive");
    // A copy of the first token, needed later to tell it from the renewed one.
    const QString first = *kit.state().token;
    EXPECT_EQ(kit.store->token(), first);
    const Json login = server.waitForRequest(QStringLiteral("/api/auth/login"));
    EXPECT_EQ(login["json"]["device"]["app_version"], "1.4.0");
    EXPECT_EQ(TestServer::header(login, QStringLiteral("x-ombla-app")), "1.4.0; linux");
    EXPECT_EQ(TestServer::header(login, QStringLiteral("user-agent")), "Ombla/1.4.0 (linux)");

    // The user refresh that every sign-in starts fills the server's facts in.
    ASSERT_TRUE(kit.waitFor([&]() { return kit.registry->read(meAnswerProvider).has_value(); }));
    EXPECT_EQ(kit.state().user->raw["capabilities"], (Json{"privacy.v2", "stream.v1"}));
    EXPECT_EQ(kit.state().user->raw["server"]["name"], "Test Home");

    int published = 0;
    // Listening starts after the user refresh of the sign-in has arrived, so the count covers just
    // the renewal and the reload below.
    auto sub = kit.registry->listen(authProvider, [&](auto&&, auto&&) { ++published; });
    run(kit.auth().refreshSession());
    // bearer() gives the token now in use. After a renewal it differs from the token in the
    // published state, which still holds the first one.
    const auto renewed = kit.auth().bearer();
    ASSERT_TRUE(renewed);
    EXPECT_NE(*renewed, first);
    EXPECT_EQ(kit.state().token, first) << "the state is not republished";
    EXPECT_EQ(kit.store->token(), renewed);
    // Empties the record. Otherwise the wait below could find the earlier /api/auth/me, which was
    // sent with the first token.
    server.control("DELETE", QStringLiteral("requests"));
    run(kit.auth().refreshMe());
    EXPECT_EQ(bearerOf(server.waitForRequest(QStringLiteral("/api/auth/me"))),
              QStringLiteral("Bearer ") + *renewed);
    // The renewal adds 0 and the reload adds 1.
    EXPECT_EQ(published, 1) << "only the refreshed user was published";

    run(kit.auth().logout());
    EXPECT_FALSE(kit.state().signedIn());
    EXPECT_FALSE(kit.state().notice);
    EXPECT_EQ(kit.store->token(), std::nullopt);
    // The sign-out request still carries the renewed token, although nothing is left of it on this
    // side afterwards.
    EXPECT_EQ(bearerOf(server.waitForRequest(QStringLiteral("/api/auth/logout"))),
              QStringLiteral("Bearer ") + *renewed);
    // A handler that is still queued could set a notice after the sign-out, so the check is made
    // again once the queue is empty.
    drainEvents();
    EXPECT_FALSE(kit.state().notice);

    // The log has each call, and nothing secret.
    const auto lines = kit.apiLines();
    std::vector<std::string> messages;
    for (const auto& r : lines) {
        messages.push_back(r.msg.toStdString());
        const std::string all = r.msg.toStdString() + r.fields.dump();
        // Names such as "Bearer" and "device_uid" are searched for too, so a dumped header or
        // login body is caught even if its values were masked.
        for (const QString& secret : {first, *renewed, QStringLiteral("olive-pw"),
                                      QStringLiteral("Bearer"), QStringLiteral("device_uid")})
            EXPECT_EQ(all.find(secret.toStdString()), std::string::npos) << all;
        EXPECT_EQ(r.level, LogLevel::Debug);
        std::vector<std::string> keys;
        for (const auto& [k, v] : r.fields.items())
            keys.push_back(k);
        // The order matters in this comparison: status comes before ms because Json keeps keys as
        // they were inserted and does not sort them.
        EXPECT_EQ(keys, (std::vector<std::string>{"status", "ms"}));
    }
    for (const char* m : {"POST /api/auth/login", "GET /api/auth/me", "POST /api/auth/refresh",
                          "POST /api/auth/logout"})
        EXPECT_NE(std::find(messages.begin(), messages.end(), m), messages.end()) << m;
}

// Runs the request and notes whether the sign-in was still there the moment
// its caller got the failure back.
QCoro::Task<bool> signedInWhenTheFailureArrives(AuthController* auth, std::shared_ptr<OmblaApi> api)
{
    // Only the API's own failure is swallowed; any other exception reaches the caller. The client
    // is held by value and so lives through the wait, while auth is a bare pointer that the caller
    // must keep alive.
    try {
        auto call = api->me();
        co_await std::move(call);
    } catch (const ApiException&) {
    }
    // Read in the same turn in which the caller resumes. A sign-out that was queued for the event
    // loop has not run yet, so the token must still be there.
    co_return auth->bearer().has_value();
}

TEST(AuthSession, RevokedTokenSignsOutAfterTheRequestButNotOnSignIn)
{
    TestServer server;
    AppKit kit(server);
    EXPECT_EQ(run(kit.auth().login(QStringLiteral("olive"), QStringLiteral("olive-pw"))),
              std::nullopt);
    // Waits for the refresh that the sign-in started. If it were still under way at the revoke,
    // its own 401 could end the sign-in first.
    ASSERT_TRUE(kit.waitFor([&]() { return kit.registry->read(meAnswerProvider).has_value(); }));

    // A wrong password to the sign-in call is a 401 that ends nothing.
    EXPECT_EQ(run(kit.auth().login(QStringLiteral("olive"), QStringLiteral("wrong"))),
              "That username or password isn't right. Please try again.");
    // Gives a wrongly queued sign-out the chance to run before the state is checked.
    drainEvents();
    EXPECT_TRUE(kit.state().signedIn());

    // Ends olive's tokens on the server alone. The app learns of it from the 401 to its next
    // request.
    server.control("POST", QStringLiteral("revoke"), Json{{"username", "olive"}});
    EXPECT_TRUE(run(signedInWhenTheFailureArrives(&kit.auth(), kit.api())))
        << "the 401 handler must not run inside the request";
    // The sign-out follows on a later turn of the event loop, so it has to be waited for.
    ASSERT_TRUE(kit.waitFor([&]() { return !kit.state().signedIn(); }));
    // Unlike a sign-out the user asked for, this one leaves a notice that says why.
    EXPECT_EQ(kit.state().notice, "Please sign in again.");
    EXPECT_EQ(kit.store->token(), std::nullopt);
    EXPECT_TRUE(kit.registry->read(prefsProvider).cachedUser) << "the cached user stays";
    EXPECT_FALSE(kit.registry->read(meAnswerProvider));
}

TEST(AuthSession, RequestLogKeepsMethodPathStatusAndTimeOnly)
{
    TestServer server;
    // The boot token makes requests signed from the start, so no login is needed.
    AppKit kit(server, QStringLiteral("tok-olive"));
    auto client = kit.client();
    // Goes below the named operations, so any path can be sent. The outcome takes up errors, and a
    // failing request does not stop the test.
    auto send = [&](http::Request r) {
        return outcomeOf(HttpOmblaApi::_call<Json>(client, std::move(r), HttpOmblaApi::_json));
    };

    auto withQuery = http::Request::get(QStringLiteral("/api/titles"));
    // Query text reaches a request in two ways, through this field and inside the path of the next
    // request. Neither may show up in the log.
    withQuery.query = {{QStringLiteral("q"), QStringLiteral("secret words")}};
    send(withQuery);
    send(http::Request::withJson("POST", QStringLiteral("/api/nowhere?x=1"),
                                 Json{{"password", "pw"}}));
    // These paths must leave no line even when they fail with a 500.
    for (const char* quiet : {"/art/missing.jpg", "/files/999", "/api/admin/logs", "/api/live"}) {
        server.next(Json{{"path", quiet}, {"status", 500}, {"body", {{"error", "x"}}}});
        send(http::Request::get(QString::fromLatin1(quiet)));
    }
    // No answer at all: a receive time-out.
    server.next(Json{{"path", "/api/auth/me"}, {"hold", true}});
    auto slow = http::Request::get(QStringLiteral("/api/auth/me"));
    // There is no virtual clock in this test, so these are 300 real milliseconds, and the logged
    // time is later checked against them.
    slow.receiveTimeoutMs = 300;
    const auto timedOut = send(slow);
    ASSERT_TRUE(timedOut.error);
    // A cancelled request leaves no line.
    server.next(Json{{"path", "/api/genres"}, {"hold", true}});
    CancelToken cancel;
    auto held = http::Request::get(QStringLiteral("/api/genres"));
    held.cancel = cancel;
    Pending<Json> pending(HttpOmblaApi::_call<Json>(client, held, HttpOmblaApi::_json));
    // Makes sure the request is under way, so that the cancel meets a running request and not one
    // still to be sent.
    server.waitForRequest(QStringLiteral("/api/genres"));
    cancel.cancel();
    // Waits for the cancelled call to end, so a line it might write would already be in the log.
    settle(pending);

    // The app log is shared by the whole test process: a request of an
    // earlier test that ends late writes its line in this one's time. Only
    // the lines of the paths sent here count.
    std::vector<LogRecord> lines;
    for (const auto& r : kit.apiLines()) {
        for (const char* path : {"/api/titles", "/api/nowhere", "/art/", "/files/", "/api/admin/",
                                 "/api/live", "/api/auth/me", "/api/genres"}) {
            if (r.msg.contains(QLatin1String(path))) {
                lines.push_back(r);
                // One match is enough; without the break a line that contains two of the paths
                // would be counted twice.
                break;
            }
        }
    }
    // Eight requests were sent. The four quiet ones and the cancelled one leave nothing, which
    // leaves titles, nowhere and the time-out. The text is built only if the check fails.
    ASSERT_EQ(lines.size(), 3u) << [&] {
        std::string all;
        for (const auto& r : lines)
            all += r.msg.toStdString() + " " + r.fields.dump() + "\n";
        return all;
    }();
    EXPECT_EQ(lines[0].msg, "GET /api/titles");
    EXPECT_EQ(lines[0].fields["status"], 200);
    // The path was sent as "/api/nowhere?x=1"; the log cuts it at the question mark.
    EXPECT_EQ(lines[1].msg, "POST /api/nowhere failed");
    EXPECT_EQ(lines[1].level, LogLevel::Warn);
    EXPECT_EQ(lines[1].fields["status"], 404);
    // Status and error take turns: an HTTP answer has a status and a null error, and a request
    // without an answer has a null status and the kind of failure.
    EXPECT_TRUE(lines[1].fields["error"].is_null());
    EXPECT_EQ(lines[2].msg, "GET /api/auth/me failed");
    EXPECT_TRUE(lines[2].fields["status"].is_null());
    EXPECT_EQ(lines[2].fields["error"], "receiveTimeout");
    EXPECT_GE(lines[2].fields["ms"].get<qint64>(), 300);
    for (const auto& r : lines) {
        const std::string all = r.msg.toStdString() + r.fields.dump();
        for (const char* secret : {"secret", "tok-olive", "password", "?"})
            EXPECT_EQ(all.find(secret), std::string::npos) << all;
    }
}

TEST(AuthSession, OnATripRequestsGoToTheBoxAndItsRefusalKeepsTheHomeSignIn)
{
    TestServer home;
    // A route is pinned TLS only: the box is the self-signed listener.
    TestServer box({QStringLiteral("--tls-port"), QStringLiteral("0")});
    if (box.tlsPort() <= 0)
        GTEST_SKIP() << "the test server has no TLS listener (openssl missing)";
    // The preferences name the home server, while the route names the box with its own token and
    // the key its certificate must have.
    AppKit kit(home, QStringLiteral("tok-olive"),
               TripRoute{QStringLiteral("https://127.0.0.1:%1").arg(box.tlsPort()),
                         QStringLiteral("tok-ada"), box.tlsSpki()});
    // Makes the box answer 401 to the token the route carries.
    box.control("POST", QStringLiteral("revoke"), Json{{"username", "ada"}});
    EXPECT_TRUE(run(signedInWhenTheFailureArrives(&kit.auth(), kit.api())));
    const Json sent = box.waitForRequest(QStringLiteral("/api/auth/me"));
    EXPECT_EQ(bearerOf(sent), "Bearer tok-ada");
    // Nothing may fall back to the home server, neither the request itself nor a second try after
    // the 401.
    EXPECT_TRUE(home.requests().empty());
    // A sign-out would come from the event loop, so the queue is emptied before the state is
    // checked.
    drainEvents();
    EXPECT_TRUE(kit.state().signedIn()) << "a 401 of the box only drops the box token";
    EXPECT_FALSE(kit.state().notice);
}

} // namespace
} // namespace ombla::test
