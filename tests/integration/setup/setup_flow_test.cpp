// The set-up page wired to the app's entries against the test server: a
// server that is already set up, one that cannot be set up from the app,
// and a new server from its address to the invite step, with a wrong code,
// a time zone in the wrong case, a scan that was already running and no keys.
// Requests run on the real event loop; the poll timer runs on the virtual
// clock, stepped by hand.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/connection_policy.h"
#include "integration/api/server_client_kit.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "support/wait_until.h"
#include "ui/setup/setup_page.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

const QString kCode = QStringLiteral("FMYEM-8YWG-L7WN");

// A server without an owner: two films and a series, one file each.
Json freshWorld()
{
    Json media = Json::array();
    // Each file belongs to the title ten below its own id: 11 to title 1, 12 to title 2 and 13 to
    // title 3. The last is the series, which gives the one episode file counted later.
    for (int id : {11, 12, 13}) {
        media.push_back({{"id", id},
                         {"title_id", id - 10},
                         {"file_name", "f" + std::to_string(id) + ".mkv"},
                         {"synthetic", {{"size", 1024}, {"seed", id}}}});
    }
    return Json{
        {"server", {{"name", "New Box"}, {"version", "1.4.0"}}},
        {"setup_code", kCode.toStdString()},
        {"users", Json::array()},
        {"titles", Json::array({{{"id", 1}, {"kind", "movie"}, {"name", "One"}, {"files", {11}}},
                                {{"id", 2}, {"kind", "movie"}, {"name", "Two"}, {"files", {12}}},
                                {{"id", 3}, {"kind", "show"}, {"name", "Three"}}})},
        {"media", media}};
}

// Holds a set-up page with its own registry and drives it as a user would. Requests need real time
// and polling needs virtual time, so the two are moved separately: until() pumps the event loop
// without advancing the clock, and a test advances the clock itself when it wants a poll.
struct SetupKit
{
    explicit SetupKit(TestServer& s) : server(s)
    {
        DeviceInfo device;
        device.appVersion = QStringLiteral("1.4.0");
        device.platform = QStringLiteral("linux");
        // No boot token and an in-memory token store mean that the app starts signed out and
        // leaves no token behind for the next test.
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(bootTokenProvider, std::optional<QString>()),
            reg::overrideValue(tokenStoreProvider, std::shared_ptr<TokenStore>(store)),
            reg::overrideValue(tripRouteProvider, std::optional<TripRoute>()),
        });
        // The page is given no registry when it is made, so the current one has to be set first.
        reg::Registry::setCurrent(registry.get());
        page = std::make_unique<SetupPage>();
        page->setServerText(server.baseUrl());
    }
    ~SetupKit()
    {
        // The page goes first, while the registry is still current; only after the wait below is
        // the current registry cleared.
        page.reset();
        // Let whatever the sign-in started finish before the entries go.
        spinFor(200);
        reg::Registry::setCurrent(nullptr);
    }

    // Runs requests and zero-delay work until the condition holds (bounded).
    bool until(const std::function<bool()>& done, int ms = 10'000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            // Measured in real time, because the virtual clock stands still here and could never
            // end the wait.
            if (t.elapsed() > ms)
                return false;
            // Runs only what is already due at the present virtual time, so a poll timer waiting
            // for its interval does not fire by accident.
            clock->runDue();
            ombla::test::waitForEvents(10);
        }
        return true;
    }
    void spinFor(int ms)
    {
        // The condition is never met, so this pumps events for the whole time and the false result
        // is expected.
        until([] { return false; }, ms);
    }
    // Presses the step's primary button and waits for its request to end.
    void next()
    {
        page->next();
        // A failed assertion here ends only this helper; the test that called it carries on.
        ASSERT_TRUE(until([this] { return !page->busy(); }));
    }
    Json recorded(const char* method, const QString& path)
    {
        Json out = Json::array();
        // Filters by method because one path can serve several, such as the GET and the POST of
        // /api/setup.
        for (const Json& r : server.requests(path)) {
            if (r["method"] == method)
                out.push_back(r);
        }
        return out;
    }
    int overviewReads() { return int(recorded("GET", "/api/admin/overview").size()); }

    TestServer& server;
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    std::unique_ptr<reg::Registry> registry;
    std::unique_ptr<SetupPage> page;
};

// Starts a scan as another admin device would, outside the app's client.
int startScanElsewhere(TestServer& server, const QString& username)
{
    // The token is issued for an existing user, so this can be called only once the owner's
    // account has been made.
    const Json issued = server.control("POST", QStringLiteral("tokens"),
                                       Json{{"username", username.toStdString()}});
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/api/admin/scan")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization",
                         "Bearer " + QByteArray::fromStdString(issued["token"].get<std::string>()));
    // Bounds the wait below: a server that never answers still makes the reply finish, and the
    // local loop ends.
    request.setTransferTimeout(5'000);
    QNetworkReply* reply = manager.post(request, QByteArrayLiteral("{\"full\": false}"));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Without an HTTP answer the attribute is empty and this becomes 0, which a caller expecting
    // 202 sees as a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

TEST(SetupFlow, AServerWithAnOwnerIsNotSetUpAgain)
{
    TestServer server;
    SetupKit kit(server);
    kit.next();
    EXPECT_EQ(kit.page->stepName(), QStringLiteral("server"));
    EXPECT_EQ(kit.page->errorText(),
              QStringLiteral("This server is already set up. Sign in instead."));
    EXPECT_EQ(kit.page->backLabel(), QStringLiteral("Sign in instead"));
    // The address is saved although set-up was turned down, so signing in can go to the same
    // server.
    EXPECT_EQ(kit.registry->read(prefsProvider).serverUrl, server.baseUrl());
    EXPECT_EQ(kit.recorded("GET", QStringLiteral("/api/setup")).size(), 1u);
}

TEST(SetupFlow, AServerWithoutTheSetUpRoute)
{
    TestServer server;
    // Queued before the page asks, so that the first read of the route gets the 404.
    server.next(Json{{"path", "/api/setup"},
                     {"method", "GET"},
                     {"status", 404},
                     {"body", {{"error", "not_found"}, {"message", "Not here."}}}});
    SetupKit kit(server);
    kit.next();
    EXPECT_EQ(kit.page->stepName(), QStringLiteral("server"));
    EXPECT_EQ(kit.page->errorText(),
              QStringLiteral("That server can't be set up from the app. Is it up to date?"));
    // A missing route says nothing about an owner, so the page must not treat the server as set up
    // and offer sign-in on that ground.
    EXPECT_FALSE(kit.page->alreadySetUp());
}

TEST(SetupFlow, ANewServerFromItsAddressToTheInviteStep)
{
    QTemporaryDir fixtureDir;
    const QString fixture = fixtureDir.filePath(QStringLiteral("fresh.json"));
    {
        // The inner block closes the file, and so flushes it, before the server is started on it.
        QFile f(fixture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(freshWorld().dump()));
    }
    TestServer server({QStringLiteral("--fixture"), fixture});
    SetupKit kit(server);
    SetupPage& page = *kit.page;

    // The address: the server needs its set-up and names its folders.
    kit.next();
    ASSERT_EQ(page.stepName(), QStringLiteral("code"));
    const QVariantList folders = page.folders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0].toMap()[QStringLiteral("path")], QStringLiteral("/media/films"));
    EXPECT_EQ(folders[0].toMap()[QStringLiteral("count")], QStringLiteral("2 movie files"));
    EXPECT_EQ(folders[1].toMap()[QStringLiteral("count")], QStringLiteral("1 episode files"));

    // A wrong code is found out only when the account is asked for.
    page.setCode(QStringLiteral("WRONG-CODE-0000"));
    // Called on the page directly, without waiting, because the code step moves on at once and
    // sends nothing.
    page.next();
    ASSERT_EQ(page.stepName(), QStringLiteral("owner"));
    page.setDisplayName(QStringLiteral("Olive"));
    // The spaces are there to be trimmed: the request checked further down carries "olive".
    page.setUsername(QStringLiteral(" olive "));
    page.setPassword(QStringLiteral("long enough"));
    page.setTimeZone(QStringLiteral("europe/amsterdam"));
    kit.next();
    EXPECT_EQ(page.errorText(), QStringLiteral("We don't recognize that time zone."));
    // The wrong-case zone is caught before any request, so the code has still not been tried.
    EXPECT_TRUE(kit.recorded("POST", QStringLiteral("/api/setup")).empty());

    page.setTimeZone(QStringLiteral("Europe/Amsterdam"));
    kit.next();
    // The server's refusal of the code sends the page back to the step where it can be corrected,
    // rather than leaving the error on the account step.
    EXPECT_EQ(page.stepName(), QStringLiteral("code"));
    EXPECT_EQ(page.errorText(), QStringLiteral("That setup code isn't right. It's in the "
                                               "server's log (docker logs)."));
    EXPECT_FALSE(kit.registry->read(authProvider).signedIn());

    page.setCode(kCode);
    // Goes from the code to the account step, where the details typed earlier are still in place;
    // the next call sends them again with the right code.
    page.next();
    kit.next();
    ASSERT_EQ(page.stepName(), QStringLiteral("library"));
    EXPECT_TRUE(kit.registry->read(authProvider).signedIn());
    const Json posts = kit.recorded("POST", QStringLiteral("/api/setup"));
    // One request with the wrong code and one with the right one; the refused time zone added
    // none. The second is the one examined.
    ASSERT_EQ(posts.size(), 2u);
    const Json& body = posts[1]["json"];
    EXPECT_EQ(body["code"], kCode.toStdString());
    EXPECT_EQ(body["username"], "olive");
    EXPECT_EQ(body["display_name"], "Olive");
    EXPECT_EQ(body["timezone"], "Europe/Amsterdam");
    EXPECT_FALSE(body.contains("referred"));

    // Another device started a scan: "Scan now" meets 409 and follows it.
    ASSERT_EQ(startScanElsewhere(server, QStringLiteral("olive")), 202);
    ASSERT_TRUE(page.canScan());
    page.scanNow();
    // Waits for both the first read and its effect on the page, since the server records a request
    // before the page has handled the answer.
    ASSERT_TRUE(kit.until([&] { return kit.overviewReads() == 1 && page.scanKnown(); }));
    EXPECT_FALSE(page.errorText());
    // The fixture's scan moves on with each read of the overview: 1 of 3, then 2 of 3, then
    // finished. The test therefore steps the poll timer exactly twice more.
    EXPECT_EQ(page.scanLine(), QStringLiteral("Scanning… 1 of 3"));
    EXPECT_TRUE(page.polling());
    const Json read = kit.recorded("GET", QStringLiteral("/api/admin/overview"))[0];
    // Finding the text at position 0 makes this a prefix check, as the rest of the token is not
    // known in advance.
    EXPECT_EQ(TestServer::header(read, QStringLiteral("authorization"))
                  .get<std::string>()
                  .rfind("Bearer tok_", 0),
              0u)
        << "the owner's new token";
    kit.clock->advance(SetupPage::kScanPollMs);
    ASSERT_TRUE(kit.until([&] { return page.scanLine() == QStringLiteral("Scanning… 2 of 3"); }));
    kit.clock->advance(SetupPage::kScanPollMs);
    ASSERT_TRUE(kit.until([&] { return !page.polling(); }));
    EXPECT_EQ(page.scanLine(), QStringLiteral("Scan finished: 3 added."));
    // Three more intervals and time for any request to arrive: the count of reads staying at 3
    // shows that polling really stopped.
    kit.clock->advance(3 * SetupPage::kScanPollMs);
    kit.spinFor(100);
    EXPECT_EQ(kit.overviewReads(), 3);
    // One is the other device's request and the other is the page's own, which was refused.
    // Following the running scan did not post again.
    EXPECT_EQ(kit.recorded("POST", QStringLiteral("/api/admin/scan")).size(), 2u);

    // Keys: a refused save keeps the step; with none typed there is no request.
    page.next();
    ASSERT_EQ(page.stepName(), QStringLiteral("keys"));
    // Fails only the next save; the answer is used up by the first attempt.
    server.next(Json{{"path", "/api/admin/settings"}, {"method", "PUT"}, {"status", 500}});
    page.setKeys(QStringLiteral(" t-1 "), QString(), QString());
    kit.next();
    EXPECT_EQ(page.stepName(), QStringLiteral("keys"));
    EXPECT_EQ(page.errorText(), QStringLiteral("Those keys weren't saved. Please try again."));
    Json puts = kit.recorded("PUT", QStringLiteral("/api/admin/settings"));
    ASSERT_EQ(puts.size(), 1u);
    // Comparing the whole text shows that the key was trimmed and that the two empty ones were
    // left out rather than sent as blanks.
    EXPECT_EQ(puts[0]["json"].dump(), R"({"tmdb_api_key":"t-1"})");
    // Clears the first key and gives the second only spaces, so nothing is left to save. The step
    // then moves on, and the count of saves stays at the one refused earlier.
    page.setKeys(QString(), QStringLiteral("  "), QString());
    kit.next();
    EXPECT_EQ(page.stepName(), QStringLiteral("invite"));
    EXPECT_EQ(kit.recorded("PUT", QStringLiteral("/api/admin/settings")).size(), 1u);
}

} // namespace
} // namespace ombla::test
