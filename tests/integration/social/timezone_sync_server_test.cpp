// The time-zone sync against the test server, signed in through the real
// sign-in controller, with the device's zone given by the test and the
// 15-minute timer on the virtual clock.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "core/app_log.h"
#include "core/prefs_store.h"
#include "integration/api/server_client_kit.h"
#include "integration/live/live_kit.h"
#include "services/timezone_sync.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// The one route these cases watch: puts() reads its recorded requests, the one-shot server rules
// match on it, and the last test waits for a request to reach it.
const QString kTimezone = QStringLiteral("/api/auth/me/timezone");

// The device's zone as the test sets it, read through the same check as
// the platform's.
class FixedDeviceTimezone final : public DeviceTimezone
{
public:
    // Counts each call before the check, so a zone that fails validZone still counts as a
    // detection. Such a zone comes back as nullopt, the way a device that cannot tell its zone
    // would.
    QCoro::Task<std::optional<QString>> detect() override
    {
        ++calls;
        co_return validZone(zone);
    }
    QString zone = QStringLiteral("Asia/Tokyo");
    int calls = 0;
};

// One app with its own server, data folder and registry. The order of use is: set the user and the
// server's behaviour through control(), call signIn(), then make a TimezoneSync on the registry.
// The sync has to be declared after the world, so that it is destroyed while the registry still
// exists.
struct TzWorld
{
    TzWorld()
    {
        server.reset();
        // The server address has to be in the prefs file before the registry exists, because the
        // registry gets only the folder and no address. Loading first and changing one key leaves
        // the other preferences as they were.
        PrefsStore prefsFile(AppPaths(dir.path()).prefsFile());
        AppPrefs prefs = prefsFile.load();
        prefs.serverUrl = server.baseUrl();
        prefsFile.save(prefs);
        DeviceInfo info;
        info.appVersion = QStringLiteral("1.4.0");
        info.platform = QStringLiteral("linux");
        // The registry shares the device object with the world, so a test can change device->zone
        // later and the next detection sees it. No boot token is given, so a test signs in through
        // signIn().
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(deviceInfoProvider, info),
            reg::overrideValue(bootTokenProvider, std::optional<QString>()),
            reg::overrideValue(tokenStoreProvider, std::shared_ptr<TokenStore>(store)),
            reg::overrideValue(tripRouteProvider, std::optional<TripRoute>()),
            reg::overrideValue(deviceTimezoneProvider, std::shared_ptr<DeviceTimezone>(device)),
        });
    }

    bool until(const std::function<bool()>& pred, int timeoutMs = 10000)
    {
        return waitUntil(*clock, pred, timeoutMs);
    }
    // Signs in through the real controller and can be called again for another account without a
    // logout between. An ASSERT in here leaves only this helper, not the test that called it.
    void signIn(const char* name, const char* password)
    {
        auto& auth = registry->holder(authProvider);
        // Counted before the login starts, because the fetch may arrive before the wait below
        // begins. On a second sign-in with 1 request already seen, the wait ends at 2 and not at
        // once.
        const auto meSeen = server.requests(QStringLiteral("/api/auth/me")).size();
        Pending<std::optional<QString>> p(
            auth.login(QString::fromLatin1(name), QString::fromLatin1(password)));
        ASSERT_TRUE(until([&]() { return p.done; }));
        // The login's result is an optional sentence inside the optional of Pending: an inner
        // value is the failure text, and an inner nullopt means success.
        ASSERT_FALSE(p.value && *p.value) << p.value->value_or(QString()).toStdString();
        // The user document the sign-in fetches after its answer.
        until([&]() { return server.requests(QStringLiteral("/api/auth/me")).size() > meSeen; },
              2000);
    }
    void run(QCoro::Task<void> task)
    {
        // A void task has no value for Pending to hold, so it is wrapped in one that returns true.
        // The task goes in as a parameter, which the coroutine frame keeps; a capture would die
        // with the temporary lambda while the coroutine is still suspended.
        Pending<bool> p([](QCoro::Task<void> t) -> QCoro::Task<bool> {
            co_await std::move(t);
            co_return true;
        }(std::move(task)));
        ASSERT_TRUE(until([&]() { return p.done; }));
    }
    std::optional<QString> run(QCoro::Task<std::optional<QString>> task)
    {
        Pending<std::optional<QString>> p(std::move(task));
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // After a timeout the result is nullopt, which reads like success, but the failed
        // expectation still fails the test.
        EXPECT_TRUE(until([&]() { return p.done; }));
        return p.value ? *p.value : std::nullopt;
    }
    // Needs a signed-in user: the optional is dereferenced unchecked. It returns a copy, so call
    // it again after each change.
    models::User user() { return *registry->read(authProvider).user; }
    Json puts()
    {
        // Starts as an array because a default Json is null, and null would not equal the empty
        // array that the cases expect when nothing was sent.
        Json out = Json::array();
        // Takes the bodies in the order the server lists them, whatever their method. Requests to
        // the test server's own control routes are not among them.
        for (const Json& r : server.requests(kTimezone))
            out.push_back(r["json"]);
        return out;
    }
    // The app log's records of the sync since the world was made.
    QList<LogRecord> records(const char* msg)
    {
        QList<LogRecord> out;
        const QList<LogRecord> all = appLog().recent();
        // The log is shared by the whole process, so records of earlier worlds are skipped by
        // position. The start was taken in the member initialisers, before the constructor's body
        // ran.
        for (qsizetype i = m_logStart; i < all.size(); ++i) {
            if (all[i].component == QStringLiteral("app") && all[i].msg == QLatin1String(msg))
                out.push_back(all[i]);
        }
        return out;
    }

    // Members are destroyed in reverse order, so the registry goes before the device, store,
    // folder, server and clock it may still use. Keep it below them.
    ScopedVirtualScheduler clock;
    TestServer server;
    QTemporaryDir dir;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    std::shared_ptr<FixedDeviceTimezone> device = std::make_shared<FixedDeviceTimezone>();
    std::unique_ptr<reg::Registry> registry;
    // Records of the log's ring from this world on.
    qsizetype m_logStart = appLog().recent().size();
};

// Each case makes one direct sync() call without start(), so neither the timer nor the sign-in
// listener takes part. The user begins at Europe/Zagreb with source auto unless the case sets
// other keys.
TEST(TimezoneSyncServer, AutomaticRunsFollowTheirRules)
{
    struct Case
    {
        const char* name;
        const char* device;
        Json user;    // keys of the signed-in user set on the server first
        Json control; // POST /__test/timezone
        // Compared with the complete list of bodies, so an extra request or an extra key fails the
        // case too.
        Json wantSent;
        QString wantZone;
        QString wantSource;
        // Counts answered sends, not changes: an answer of Europe/Paris to a sent Asia/Tokyo still
        // logs 1, while a server without the route gets the request and logs 0.
        int wantSentLogs;
        int wantWarnings;
    };
    const Case cases[] = {
        {"a zone picked by hand stays",
         "Asia/Tokyo",
         {{"timezone_source", "manual"}},
         Json::object(),
         Json::array(),
         "Europe/Zagreb",
         "manual",
         0,
         0},
        {"the same zone sends nothing", "Europe/Zagreb", Json::object(), Json::object(),
         Json::array(), "Europe/Zagreb", "auto", 0, 0},
        {"another zone is sent and taken", "Asia/Tokyo", Json::object(), Json::object(),
         Json::array({{{"timezone", "Asia/Tokyo"}, {"source", "auto"}}}), "Asia/Tokyo", "auto", 1,
         0},
        {"the server's answer wins",
         "Asia/Tokyo",
         Json::object(),
         {{"answer", "Europe/Paris"}},
         Json::array({{{"timezone", "Asia/Tokyo"}, {"source", "auto"}}}),
         "Europe/Paris",
         "auto",
         1,
         0},
        {"an answer without a zone changes nothing here",
         "Asia/Tokyo",
         Json::object(),
         {{"omit", {"timezone"}}},
         Json::array({{{"timezone", "Asia/Tokyo"}, {"source", "auto"}}}),
         "Europe/Zagreb",
         "auto",
         1,
         0},
        {"an answer without a source keeps the user's",
         "Asia/Tokyo",
         Json::object(),
         {{"omit", {"timezone_source"}}},
         Json::array({{{"timezone", "Asia/Tokyo"}, {"source", "auto"}}}),
         "Asia/Tokyo",
         "auto",
         1,
         0},
        {"a server without the route is quiet",
         "Asia/Tokyo",
         Json::object(),
         {{"off", true}},
         Json::array({{{"timezone", "Asia/Tokyo"}, {"source", "auto"}}}),
         "Europe/Zagreb",
         "auto",
         0,
         0},
        {"an unknown device zone sends nothing", "Etc/Unknown", Json::object(), Json::object(),
         Json::array(), "Europe/Zagreb", "auto", 0, 0},
        {"a zone the database lacks sends nothing", "Mars/Olympus", Json::object(), Json::object(),
         Json::array(), "Europe/Zagreb", "auto", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TzWorld w;
        Json user = c.user;
        user["username"] = "olive";
        // Set before the sign-in, so the user document fetched then already carries the case's
        // keys.
        w.server.control("POST", QStringLiteral("user"), user);
        w.server.control("POST", QStringLiteral("timezone"), c.control);
        w.signIn("olive", "olive-pw");
        w.device->zone = QString::fromLatin1(c.device);
        TimezoneSync sync(w.registry.get());
        w.run(sync.sync());
        EXPECT_EQ(w.puts(), c.wantSent);
        EXPECT_EQ(w.user().timezone, c.wantZone);
        EXPECT_EQ(w.user().timezoneSource(), c.wantSource);
        EXPECT_EQ(w.records("time zone sent").size(), c.wantSentLogs);
        EXPECT_EQ(w.records("time zone not sent").size(), c.wantWarnings);
        // The detected zone is asked again by its next reader.
        const int calls = w.device->calls;
        // Read through the registry and not from the device, which shows that the sync left no
        // stale zone behind: the call count must rise by exactly one.
        Pending<QString> detected(w.registry->future(detectedTimezoneProvider));
        ASSERT_TRUE(w.until([&]() { return detected.done; }));
        // A zone that fails the check reads as an empty string. The "?" stands for no value at
        // all, so a failed read cannot pass for Etc/Unknown.
        EXPECT_EQ(detected.value.value_or(QStringLiteral("?")),
                  validZone(w.device->zone).value_or(QString()));
        EXPECT_EQ(w.device->calls, calls + 1);
    }
}

TEST(TimezoneSyncServer, LogsWhatWasSentAndWarnsOnlyForRealFailures)
{
    TzWorld w;
    w.server.control("POST", QStringLiteral("timezone"), {{"answer", "Europe/Paris"}});
    w.signIn("olive", "olive-pw");
    TimezoneSync sync(w.registry.get());
    w.run(sync.sync());
    const auto sent = w.records("time zone sent");
    ASSERT_EQ(sent.size(), 1);
    // The zone sent was Asia/Tokyo but the answer was Europe/Paris, so applied is false. The from
    // field is the user's zone before the run.
    EXPECT_EQ(sent[0].fields,
              (Json{{"from", "Europe/Zagreb"}, {"to", "Asia/Tokyo"}, {"applied", false}}));
    // The server kept Paris; the next run sends the device's zone again.
    w.server.control("POST", QStringLiteral("timezone"), Json::object());
    w.run(sync.sync());
    EXPECT_EQ(w.user().timezone, QStringLiteral("Asia/Tokyo"));
    EXPECT_EQ(w.records("time zone sent").back().fields["applied"], true);

    // The user is at Asia/Tokyo by now, so the device has to move or the run would send nothing
    // and never meet the 500.
    w.device->zone = QStringLiteral("Asia/Kolkata");
    w.server.next({{"path", kTimezone.toStdString()},
                   {"method", "PUT"},
                   {"status", 500},
                   {"body", {{"error", "broke"}, {"message", "Broke."}}}});
    w.run(sync.sync());
    const auto warned = w.records("time zone not sent");
    // Exactly one warning in the whole world, so the two runs before it logged none. Its field is
    // the error code of the answer, not its message.
    ASSERT_EQ(warned.size(), 1);
    EXPECT_EQ(warned[0].fields, (Json{{"error", "broke"}}));
    EXPECT_EQ(w.user().timezone, QStringLiteral("Asia/Tokyo"));
}

// setManual() and followDevice() return nullopt on success and a sentence for the user on failure.
// A failure leaves the user's zone and source as they were.
TEST(TimezoneSyncServer, PickingByHandAndFollowingTheDevice)
{
    struct Case
    {
        const char* name;
        bool follow;
        const char* device;
        Json control;
        std::optional<QString> want;
        Json wantSent;
        QString wantZone;
        QString wantSource;
    };
    // In the cases by hand the device says Asia/Tokyo while Asia/Kolkata is picked, so a body with
    // the device's zone would fail. An answer without its source keeps the user's auto, even
    // though manual was sent.
    const Case cases[] = {
        {"by hand", false, "Asia/Tokyo", Json::object(), std::nullopt,
         Json::array({{{"timezone", "Asia/Kolkata"}, {"source", "manual"}}}), "Asia/Kolkata",
         "manual"},
        {"following the device", true, "Asia/Tokyo", Json::object(), std::nullopt,
         Json::array({{{"timezone", "Asia/Tokyo"}, {"source", "auto"}, {"follow_device", true}}}),
         "Asia/Tokyo", "auto"},
        {"by hand on an old server",
         false,
         "Asia/Tokyo",
         {{"off", true}},
         TimezoneSync::kTooOld,
         Json::array({{{"timezone", "Asia/Kolkata"}, {"source", "manual"}}}),
         "Europe/Zagreb",
         "auto"},
        {"by hand, the answer without its source",
         false,
         "Asia/Tokyo",
         {{"omit", {"timezone_source"}}},
         std::nullopt,
         Json::array({{{"timezone", "Asia/Kolkata"}, {"source", "manual"}}}),
         "Asia/Kolkata",
         "auto"},
        {"following a device that cannot tell", true, "Etc/Unknown", Json::object(),
         TimezoneSync::kNoDeviceZone, Json::array(), "Europe/Zagreb", "auto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TzWorld w;
        w.server.control("POST", QStringLiteral("timezone"), c.control);
        w.signIn("olive", "olive-pw");
        w.device->zone = QString::fromLatin1(c.device);
        TimezoneSync sync(w.registry.get());
        const auto got =
            w.run(c.follow ? sync.followDevice() : sync.setManual(QStringLiteral("Asia/Kolkata")));
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(w.puts(), c.wantSent);
        EXPECT_EQ(w.user().timezone, c.wantZone);
        EXPECT_EQ(w.user().timezoneSource(), c.wantSource);
    }

    // The sentences of the other failures, and the user left as it was.
    struct Failure
    {
        Json rule;
        QString want;
    };
    // The last rule closes the connection before any byte of the answer. It is sticky because Qt
    // may send the request again on a closed connection, and a retry that got a real answer would
    // hide the offline sentence.
    const Failure failures[] = {
        {{{"status", 400}, {"body", {{"error", "bad"}, {"message", "Not that one."}}}},
         QStringLiteral("Not that one.")},
        // The API client words an answer without a message itself.
        {{{"status", 400}, {"body", {{"error", "bad"}}}},
         QStringLiteral("Something went wrong on the server. Please try again.")},
        {{{"status", 200}, {"body", {{"ok", true}}}, {"close_after_bytes", 0}, {"sticky", true}},
         TimezoneSync::kOffline},
    };
    for (const Failure& f : failures) {
        TzWorld w;
        w.signIn("olive", "olive-pw");
        Json rule = f.rule;
        rule["path"] = kTimezone.toStdString();
        rule["method"] = "PUT";
        // Set after the sign-in and bound to the PUT of this route, so that only the request of
        // setManual() meets it.
        w.server.next(rule);
        TimezoneSync sync(w.registry.get());
        EXPECT_EQ(w.run(sync.setManual(QStringLiteral("Asia/Kolkata"))), f.want);
        EXPECT_EQ(w.user().timezone, QStringLiteral("Europe/Zagreb"));
    }
}

TEST(TimezoneSyncServer, RunsAtStartEveryQuarterHourAndAfterEachSignIn)
{
    TzWorld w;
    w.signIn("olive", "olive-pw");
    TimezoneSync sync(w.registry.get());
    sync.start();
    // The server records the request before the app has taken the answer, so the request and the
    // user's new zone are waited for separately.
    ASSERT_TRUE(w.until([&]() { return w.puts().size() == 1; }));
    ASSERT_TRUE(w.until([&]() { return w.user().timezone == QStringLiteral("Asia/Tokyo"); }));
    // The computer travels: nothing until the next tick, then the new zone.
    w.device->zone = QStringLiteral("Asia/Kathmandu");
    // With the 15-minute period this stops at 14 minutes 59 seconds. The step of 1000 ms further
    // down then reaches the tick.
    w.clock->advance(TimezoneSync::kPeriodMs - 1000);
    EXPECT_FALSE(w.until([&]() { return w.puts().size() > 1; }, 300));
    w.clock->advance(1000);
    ASSERT_TRUE(w.until([&]() { return w.puts().size() == 2; }));
    EXPECT_EQ(w.puts().back()["timezone"], "Asia/Kathmandu");
    // A second start restarts the timer but adds no second sign-in listener.
    sync.start();
    // Waits until olive's answer is taken before the recorded requests are cleared, so that the
    // count of 1 below belongs to ada's sign-in.
    ASSERT_TRUE(w.until([&]() { return w.user().timezone == QStringLiteral("Asia/Kathmandu"); }));
    w.server.control("DELETE", QStringLiteral("requests"));
    w.signIn("ada", "ada-pw");
    ASSERT_TRUE(w.until([&]() { return w.puts().size() == 1; }));
    // A doubled listener would show as a second request here.
    EXPECT_FALSE(w.until([&]() { return w.puts().size() > 1; }, 300));
    EXPECT_EQ(w.user().username, QStringLiteral("ada"));
    EXPECT_TRUE(w.until([&]() { return w.user().timezone == QStringLiteral("Asia/Kathmandu"); }));
    // Signed out, the ticks send nothing.
    w.run(w.registry->holder(authProvider).logout());
    // Cleared after the logout, so ada's earlier request does not count. A full period then
    // passes, enough for a tick if the timer still ran.
    w.server.control("DELETE", QStringLiteral("requests"));
    w.clock->advance(TimezoneSync::kPeriodMs);
    EXPECT_FALSE(w.until([&]() { return !w.puts().empty(); }, 300));
}

TEST(TimezoneSyncServer, AReleasedSyncDoesNothingAtTheNextSignIn)
{
    TzWorld w;
    {
        auto sync = std::make_unique<TimezoneSync>(w.registry.get());
        sync->start();
        // Destroyed before anyone signs in, so a listener or timer that outlived it would show
        // below. The request list is never cleared here, which also covers start() while signed
        // out.
        sync.reset();
    }
    w.signIn("olive", "olive-pw");
    w.clock->advance(TimezoneSync::kPeriodMs);
    EXPECT_FALSE(w.until([&]() { return !w.puts().empty(); }, 300));
    EXPECT_EQ(w.user().timezone, QStringLiteral("Europe/Zagreb"));
}

TEST(TimezoneSyncServer, AnAnswerForTheAccountSignedOutMeanwhileIsDropped)
{
    for (const bool byHand : {false, true}) {
        SCOPED_TRACE(byHand ? "by hand" : "automatic");
        TzWorld w;
        w.signIn("olive", "olive-pw");
        // The server holds the answer to this PUT until the gate named "held" is opened, which
        // leaves time to change the account.
        w.server.next({{"path", kTimezone.toStdString()}, {"method", "PUT"}, {"gate", "held"}});
        TimezoneSync sync(w.registry.get());
        // sync() returns nothing, so it is wrapped to give nullopt and both ways fit one Pending.
        // The pointer is passed as a parameter so that it lives in the coroutine's frame.
        Pending<std::optional<QString>> manual(
            byHand ? sync.setManual(QStringLiteral("Asia/Kolkata"))
                   : [](TimezoneSync* s) -> QCoro::Task<std::optional<QString>> {
                co_await s->sync();
                co_return std::nullopt;
            }(&sync));
        // The request must have reached the server while olive is signed in; a later one would
        // belong to ada and prove nothing.
        ASSERT_NO_THROW(w.server.waitForRequest(kTimezone));
        w.signIn("ada", "ada-pw");
        ASSERT_EQ(w.user().username, QStringLiteral("ada"));
        w.server.control("POST", QStringLiteral("gate"), {{"gate", "held"}});
        // The zone is checked only once the held operation has ended; before that it would be
        // ada's in any case.
        ASSERT_TRUE(w.until([&]() { return manual.done; }));
        // Europe/London is ada's own zone. Olive's late answer would have made it Asia/Kolkata by
        // hand or Asia/Tokyo automatically, and by hand the source would have turned to manual.
        EXPECT_EQ(w.user().timezone, QStringLiteral("Europe/London"));
        EXPECT_EQ(w.user().timezoneSource(), QStringLiteral("auto"));
    }
}

} // namespace
} // namespace ombla::test
