// The app-and-server compatibility rules and the state that 426 answers and
// server answers move.
#include "account/server_compat.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"
#include "support/async_test.h"
#include "support/qt_print.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <deque>
#include <ostream>

using namespace ombla;

namespace {

// Pinned to UTC so that the deadline comparisons do not depend on the time zone of the machine
// running the tests.
QDateTime utc(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone::utc());
}

// Lets the tables below write server records as JSON text, passing through the same fromJson()
// that the first test checks.
ServerCompat server(const char* json)
{
    return ServerCompat::fromJson(Json::parse(json));
}

TEST(ServerCompat, FromJson)
{
    // Mixes good and bad values on purpose: the number 7 among the capabilities is skipped, and
    // the empty max_app counts as no bound.
    const auto c = server(R"({"version":" ","server":{"version":"1.2.0","owner_name":"Olive"},
        "min_app":"1.3.0","max_app":"","capabilities":["remote.v1",7,"peers.v1"]})");
    EXPECT_EQ(c.version, QStringLiteral("1.2.0")); // a blank top-level version gives way
    EXPECT_EQ(c.minApp, QStringLiteral("1.3.0"));
    EXPECT_EQ(c.maxApp, std::nullopt);
    EXPECT_EQ(c.capabilities,
              (QSet<QString>{QStringLiteral("remote.v1"), QStringLiteral("peers.v1")}));
    EXPECT_EQ(c.ownerName, QStringLiteral("Olive"));
    EXPECT_TRUE(c.hasMinApp);

    // A min_app that is present but null gives no minimum yet still sets hasMinApp. That flag lets
    // merge() tell a server that lifted its minimum from one that said nothing about it.
    const auto kept = server(R"({"version":" 2.0.0 ","min_app":null})");
    EXPECT_EQ(kept.version, QStringLiteral(" 2.0.0 ")); // stored as it came
    EXPECT_EQ(kept.minApp, std::nullopt);
    EXPECT_TRUE(kept.hasMinApp);
    // JSON that is not an object gives the default record instead of an error.
    EXPECT_EQ(ServerCompat::fromJson(Json::parse("[1]")), ServerCompat{});
}

// The newer record wins field by field, except that the two bounds move as a pair and only when
// the newer answer has a min_app key. So a min_app of 1.3.0 alone also drops the old max_app of
// 3.0.0, while a max_app alone changes neither.
TEST(ServerCompat, Merge)
{
    const auto earlier = server(R"({"version":"1.0.0","min_app":"1.2.0","max_app":"3.0.0",
        "capabilities":["a"],"server":{"owner_name":"Olive"}})");
    const struct
    {
        const char* name;
        const char* newer;
        const char* merged; // as fromJson input that gives the expected record
        // Given apart from the merged text, because that text cannot always express it; see where
        // it is applied.
        bool hasMinApp;
    } cases[] = {
        {"nothing new keeps everything", "{}",
         R"({"version":"1.0.0","min_app":"1.2.0","max_app":"3.0.0","capabilities":["a"],"server":{"owner_name":"Olive"}})",
         true},
        {"min_app present replaces both bounds", R"({"min_app":"1.3.0"})",
         R"({"version":"1.0.0","min_app":"1.3.0","capabilities":["a"],"server":{"owner_name":"Olive"}})",
         true},
        {"min_app null clears both", R"({"min_app":null,"max_app":"9.0.0"})",
         R"({"version":"1.0.0","max_app":"9.0.0","capabilities":["a"],"server":{"owner_name":"Olive"}})",
         true},
        {"max_app alone is ignored", R"({"max_app":"9.0.0"})",
         R"({"version":"1.0.0","min_app":"1.2.0","max_app":"3.0.0","capabilities":["a"],"server":{"owner_name":"Olive"}})",
         true},
        {"new version, caps and owner",
         R"({"version":"1.1.0","capabilities":["b"],"server":{"owner_name":"Ada"}})",
         R"({"version":"1.1.0","min_app":"1.2.0","max_app":"3.0.0","capabilities":["b"],"server":{"owner_name":"Ada"}})",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto want = server(c.merged);
        // fromJson() sets the flag from the expected text, which is not enough for the null case:
        // its text has no min_app and would give false, but the merged record must remember that
        // the server did speak about the minimum.
        want.hasMinApp = c.hasMinApp;
        EXPECT_EQ(earlier.merge(server(c.newer)), want);
    }
    // The flag stays off when neither side mentioned min_app.
    EXPECT_FALSE(server("{}").merge(server("{}")).hasMinApp);
}

TEST(ServerCompat, ServerFitFor)
{
    AppCompat app;
    AppCompat needsCaps;
    // Used by the rows about capabilities; their servers report 2.0.0, so the version cannot be
    // what fails.
    needsCaps.requiredCaps = {QStringLiteral("remote.v1")};
    const QDateTime deadline = utc(2026, 11, 29);
    // Stops the test early if the default deadline moves, since the rows are laid out around this
    // date.
    ASSERT_EQ(app.serverDeadline(), deadline);
    const struct
    {
        const char* name;
        const char* server;
        // Points to one of the two locals above, which outlive the table.
        const AppCompat* app;
        const char* appVersion;
        // The deadline itself is already too late: at 23:00 the day before, server 1.0.9 is still
        // in grace, and at midnight it needs the update.
        QDateTime now;
        // Three outcomes occur: {false, deadline} is grace, {true, {}} is an update needed now,
        // and {} is a fit. A missing or unparsable server version counts as a fit, as does an app
        // version that cannot be parsed against max_app.
        ServerFit fit;
    } cases[] = {
        {"old server in grace",
         R"({"version":"1.0.9"})",
         &app,
         "1.4.0",
         utc(2026, 11, 28, 23),
         {false, deadline}},
        {"old server at the deadline",
         R"({"version":"1.0.9"})",
         &app,
         "1.4.0",
         deadline,
         {true, {}}},
        {"current server", R"({"version":"1.1.0"})", &app, "1.4.0", utc(2027, 6, 1), {}},
        {"no version", "{}", &app, "1.4.0", utc(2027, 6, 1), {}},
        {"unparsable version", R"({"version":"nightly"})", &app, "1.4.0", utc(2027, 6, 1), {}},
        {"version under server",
         R"({"server":{"version":"1.0.0"}})",
         &app,
         "1.4.0",
         utc(2027, 1, 1),
         {true, {}}},
        {"app above max_app",
         R"({"version":"1.0.0","max_app":"1.9.9"})",
         &app,
         "2.0.0",
         utc(2026, 1, 1),
         {true, {}}},
        {"app at max_app",
         R"({"version":"1.1.0","max_app":"2.0.0"})",
         &app,
         "2.0.0",
         utc(2026, 1, 1),
         {}},
        {"unparsable app is never above",
         R"({"version":"1.1.0","max_app":"1.0.0"})",
         &app,
         "dev",
         utc(2026, 1, 1),
         {}},
        {"missing capability in grace",
         R"({"version":"2.0.0","capabilities":["x"]})",
         &needsCaps,
         "1.4.0",
         utc(2026, 10, 1),
         {false, deadline}},
        {"missing capability after",
         R"({"version":"2.0.0"})",
         &needsCaps,
         "1.4.0",
         deadline,
         {true, {}}},
        {"capability present",
         R"({"version":"2.0.0","capabilities":["remote.v1"]})",
         &needsCaps,
         "1.4.0",
         deadline,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The time is passed in, so the rows can stand on either side of the deadline without a
        // clock.
        const ServerFit fit =
            serverFitFor(server(c.server), *c.app, QString::fromLatin1(c.appVersion), c.now);
        EXPECT_EQ(fit.needsUpdate, c.fit.needsUpdate);
        EXPECT_EQ(fit.deadline, c.fit.deadline);
    }
}

TEST(ServerCompat, CompatNote)
{
    // Ends the note about an app that is too old. The note about an old server does not use it,
    // because there the remedy lies with the server's owner.
    const QString hint = QStringLiteral("Get it from the downloads page.");
    // The versions in the notes are shortened for display: 1.5.0 becomes 1.5, and 1.5.1-rc.1
    // becomes 1.5.1. An app exactly at the minimum gets no note, nor does one whose version cannot
    // be parsed.
    const struct
    {
        const char* server;
        const char* appVersion;
        QDateTime now;
        std::optional<QString> note;
    } cases[] = {
        {R"({"version":"1.2.0","min_app":"1.5.0"})", "1.4.0", utc(2026, 1, 1),
         QStringLiteral("This server needs Ombla 1.5 or later. Get it from the downloads page.")},
        {R"({"version":"1.2.0","min_app":"1.5.1-rc.1"})", "1.4.0", utc(2026, 1, 1),
         QStringLiteral("This server needs Ombla 1.5.1 or later. Get it from the downloads page.")},
        {R"({"version":"1.2.0","min_app":"1.4.0"})", "1.4.0", utc(2026, 1, 1), std::nullopt},
        {R"({"version":"1.2.0","min_app":"1.5.0"})", "dev", utc(2026, 1, 1), std::nullopt},
        {R"({"version":"1.0.0"})", "1.4.0", utc(2026, 12, 1),
         QStringLiteral(
             "This server needs an update to work with this Ombla. You can still sign in; the "
             "server owner can update it in Admin, Updates.")},
        {R"({"version":"1.0.0"})", "1.4.0", utc(2026, 10, 1), std::nullopt}, // still in grace
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        // With the default AppCompat, server 1.0.0 brings a note on 1 December, after the deadline
        // of 29 November, and none on 1 October.
        EXPECT_EQ(compatNoteFor(server(c.server), AppCompat{}, QString::fromLatin1(c.appVersion),
                                c.now, hint),
                  c.note);
    }
}

TEST(ServerCompat, DisplayVersion)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.0", "1.2"},     {"1.2", "1.2"},          {"1.2.0.0", "1.2.0.0"},
        {"2.4.0+17", "2.4"},  {"2.4.1-beta", "2.4.1"}, {"3", "3"},
        {" 2.0.0 ", "2.0"},   {"1.0.0-rc+5", "1.0"},   {"v1.3.0", "v1.3"},
        {"1.2.00", "1.2.00"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(displayVersion(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

// ---- the controller in a registry --------------------------------------------------

// Only the server-info probe answers; every other operation is the real
// client's over no connection.
class FakeCompatApi : public HttpOmblaApi
{
public:
    FakeCompatApi() : HttpOmblaApi(nullptr) {}
    std::deque<Json> answers; // serverInfo answers; empty: it fails
    int infoCalls = 0;
    // While set, a probe stops after being counted and waits for release().
    bool hold = false;
    // Has room for one waiting probe; a second one held at the same time would overwrite the first
    // handle, which could then never be resumed.
    std::coroutine_handle<> held;

    QCoro::Task<Json> serverInfo(QString) override { return info(this); }

    // With hold off, await_ready() is true and the probe runs on without suspending, so it needs
    // no turn of the clock.
    struct Hold
    {
        FakeCompatApi* api;
        bool await_ready() const noexcept { return !api->hold; }
        void await_suspend(std::coroutine_handle<> h) { api->held = h; }
        void await_resume() const noexcept {}
    };
    // Static with a plain pointer to the fake, which must therefore outlive a held probe.
    static QCoro::Task<Json> info(FakeCompatApi* self)
    {
        // Counted before the hold, so a test can see that a probe has started while it is still
        // waiting.
        ++self->infoCalls;
        Hold h{self};
        co_await h;
        // Looked at after the hold, so answers may be queued while the probe waits. An empty queue
        // is how tests simulate an unreachable server.
        if (self->answers.empty())
            throw std::runtime_error("offline");
        // Copied before the pop, which destroys the element that front() refers to.
        Json a = self->answers.front();
        self->answers.pop_front();
        co_return a;
    }
    void release()
    {
        // Cleared before resuming, so that a probe started by the resumed code is not held in its
        // turn.
        hold = false;
        if (held)
            std::exchange(held, {}).resume();
    }
};

// The overrides read these fields when their provider is built, so changing token or me has no
// effect until that provider is invalidated. They capture this, so the rig must not move, and the
// registry is declared last so that it is destroyed before what it reads.
struct CompatRig
{
    ScopedVirtualScheduler clock;
    std::shared_ptr<FakeCompatApi> api = std::make_shared<FakeCompatApi>();
    std::optional<QString> token = QStringLiteral("tok");
    std::optional<Json> me;
    QDateTime now = utc(2026, 6, 1);
    int fitBuilds = 0;
    std::unique_ptr<reg::Registry> registry;

    explicit CompatRig(QString appVersion = QStringLiteral("1.4.0"))
    {
        DeviceInfo device;
        device.appVersion = appVersion;
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(prefsProvider, AppPrefs{}),
            reg::overrideWith(serviceTokenProvider,
                              std::function<std::optional<QString>(reg::Ref&)>(
                                  [this](reg::Ref&) { return token; })),
            reg::overrideWith(
                serviceMeAnswerProvider,
                std::function<std::optional<Json>(reg::Ref&)>([this](reg::Ref&) { return me; })),
            reg::overrideWith(serviceApiProvider,
                              std::function<std::shared_ptr<OmblaApi>(reg::Ref&)>(
                                  [this](reg::Ref&) { return api; })),
            reg::overrideWith(
                compatClockProvider,
                std::function<std::function<QDateTime()>(reg::Ref&)>([this](reg::Ref&) {
                    ++fitBuilds; // read only when the fit is rebuilt
                    // Reads now at each call, so a test that moves the time afterwards is seen by
                    // the next computation without rebuilding this provider.
                    return [this]() { return now; };
                })),
        });
    }
    CompatController& compat() { return registry->holder(compatProvider); }
    CompatState state() { return registry->read(compatProvider); }
    bool below() { return registry->read(belowServerMinAppProvider); }
    // Queued work runs first, then the flush passes on what that work changed in the registry.
    void settle()
    {
        clock->runDue();
        registry->flush();
    }
    void setToken(std::optional<QString> t)
    {
        // Stored before the invalidation, because the override reads the field when it is rebuilt.
        token = std::move(t);
        registry->invalidate(serviceTokenProvider);
        settle();
    }
};

// A 426 answer sets the mark, and only a server answer whose min_app the app meets takes it off.
// In the first row 1.5.0 marks app 1.4.0 as too old, then 1.3.0 clears it. The version dev cannot
// be compared, so its mark stays.
TEST(CompatController, TooOldMarkFollowsServerAnswers)
{
    const struct
    {
        const char* name;
        const char* appVersion;
        std::vector<std::pair<const char*, const char*>>
            steps; // ("426", body or nullptr) / ("server", json)
        bool tooOld;
        std::optional<QString> minApp;
        // True when the mark is set or the version is under the known minimum. App 1.4.0 against a
        // plain server answer of 1.5.0 is below without being marked, and a 426 without a usable
        // min_app marks it although the known minimum is 1.2.0.
        bool below;
    } cases[] = {
        {"426 then a lower min_app clears it",
         "1.4.0",
         {{"426", R"({"min_app":"1.5.0"})"}, {"server", R"({"min_app":"1.3.0"})"}},
         false,
         QStringLiteral("1.3.0"),
         false},
        {"426 then the same min_app keeps it",
         "1.4.0",
         {{"426", R"({"min_app":"1.5.0"})"}, {"server", R"({"min_app":"1.5.0"})"}},
         true,
         QStringLiteral("1.5.0"),
         true},
        {"426 then no min_app keeps it",
         "1.4.0",
         {{"426", R"({"min_app":"1.5.0"})"}, {"server", R"({"version":"2.0.0"})"}},
         true,
         QStringLiteral("1.5.0"),
         true},
        {"unparsable app stays too old",
         "dev",
         {{"426", R"({"min_app":"1.5.0"})"}, {"server", R"({"min_app":"1.3.0"})"}},
         true,
         QStringLiteral("1.3.0"),
         true},
        {"426 with an empty min_app",
         "1.4.0",
         {{"server", R"({"min_app":"1.2.0"})"}, {"426", R"({"min_app":""})"}},
         true,
         QStringLiteral("1.2.0"),
         true},
        {"426 without an object body",
         "1.4.0",
         {{"server", R"({"min_app":"1.2.0"})"}, {"426", nullptr}},
         true,
         QStringLiteral("1.2.0"),
         true},
        {"server answers never set it",
         "1.4.0",
         {{"server", R"({"min_app":"1.5.0"})"}},
         false,
         QStringLiteral("1.5.0"),
         true},
        {"a later answer without min_app keeps the known one",
         "1.4.0",
         {{"server", R"({"min_app":"1.5.0","max_app":"3.0.0"})"},
          {"server", R"({"version":"2.0.0"})"}},
         false,
         QStringLiteral("1.5.0"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompatRig r(QString::fromLatin1(c.appVersion));
        for (const auto& [kind, body] : c.steps) {
            // Wrapped in QByteArray to compare the characters; two const char pointers would
            // compare addresses. A null body becomes an empty optional, since Json::parse needs
            // text.
            if (QByteArray(kind) == "426")
                r.compat().appTooOld(body ? std::optional<Json>(Json::parse(body)) : std::nullopt);
            else
                r.compat().setServer(Json::parse(body));
        }
        const CompatState s = r.state();
        EXPECT_EQ(s.tooOld, c.tooOld);
        EXPECT_EQ(s.minApp, c.minApp);
        EXPECT_EQ(r.below(), c.below);
    }
}

TEST(CompatController, BuildsFromTheUserAnswerAndRebuildsOnSignIn)
{
    CompatRig r;
    // Set before the first read of the state, which is what builds the controller.
    r.me = Json::parse(R"({"user":{"id":1},"server":{"version":"1.0.5"}})");
    EXPECT_EQ(r.state().server->version, QStringLiteral("1.0.5"));
    EXPECT_FALSE(r.state().tooOld);

    r.compat().appTooOld(Json::parse(R"({"min_app":"9.0.0"})"));
    r.me = Json::parse(R"({"server":{"version":"1.2.0"}})");
    // A new user answer is merged into the existing state rather than starting over. It names no
    // min_app, so the mark from the 426 stays.
    r.registry->invalidate(serviceMeAnswerProvider);
    r.settle();
    EXPECT_EQ(r.state().server->version, QStringLiteral("1.2.0")); // folded in
    EXPECT_TRUE(r.state().tooOld);

    r.setToken(QStringLiteral("other")); // a new sign-in starts from scratch
    EXPECT_FALSE(r.state().tooOld);
    EXPECT_EQ(r.state().minApp, std::nullopt);
    // The rebuilt state reads the user answer again, which is why the version is back while the
    // mark and the 9.0.0 minimum are gone.
    EXPECT_EQ(r.state().server->version, QStringLiteral("1.2.0"));
}

// Gives refresh() a result, so that Pending<bool> can hold it and tell when it is done.
QCoro::Task<bool> refreshed(CompatController* c)
{
    auto t = c->refresh();
    co_await std::move(t);
    co_return true;
}

TEST(CompatController, RefreshOneAtATimeAndNeverFails)
{
    CompatRig r;
    r.api->hold = true;
    r.api->answers = {Json::parse(R"({"version":"1.0.0"})")};
    // Starts the first refresh and leaves it stopped inside the held probe.
    test::Pending<bool> first(refreshed(&r.compat()));
    auto second = r.compat().refresh();
    // The second call comes back while the first is still held and adds no probe of its own.
    test::run(std::move(second));
    EXPECT_EQ(r.api->infoCalls, 1);
    r.api->release();
    EXPECT_TRUE(first.done);
    EXPECT_EQ(r.state().server->version, QStringLiteral("1.0.0"));

    // A failed refresh leaves the state and lets the next one run.
    auto failing = r.compat().refresh();
    // The only queued answer has been used, so this probe throws and refresh() must swallow it.
    // The count of 2 afterwards shows that the guard against parallel refreshes was released by
    // the first one.
    test::run(std::move(failing));
    EXPECT_EQ(r.api->infoCalls, 2);
    EXPECT_EQ(r.state().server->version, QStringLiteral("1.0.0"));
}

TEST(CompatController, ServerFitFollowsOnlyTheServerRecord)
{
    CompatRig r;
    // Without a server record there is nothing to judge, so the fit is the default.
    EXPECT_EQ(r.registry->read(serverFitProvider), ServerFit{});
    r.compat().setServer(Json::parse(R"({"version":"1.0.0"})"));
    EXPECT_EQ(r.registry->read(serverFitProvider), (ServerFit{false, utc(2026, 11, 29)}));
    const int builds = r.fitBuilds;
    r.compat().appTooOld(std::nullopt); // not the server part
    r.now = utc(2027, 1, 1);
    // The time is now past the deadline, yet the fit still says grace: it is cached, and neither
    // the clock nor the 426 mark makes it rebuild.
    EXPECT_EQ(r.registry->read(serverFitProvider), (ServerFit{false, utc(2026, 11, 29)}));
    EXPECT_EQ(r.fitBuilds, builds);
    // The merge keeps version 1.0.0, but the record has changed, so the fit is computed again,
    // this time with January 2027 as now, and the grace is over.
    r.compat().setServer(Json::parse(R"({"capabilities":["x"]})"));
    EXPECT_EQ(r.registry->read(serverFitProvider), (ServerFit{true, std::nullopt}));
}

TEST(CompatController, StartCompatRefreshes)
{
    CompatRig r;
    // Must come before startCompat(), which would otherwise find a signed-in user and probe at
    // once.
    r.token.reset();
    Broadcast<bool> connected;
    auto watch = startCompat(*r.registry, connected);
    r.settle();
    EXPECT_EQ(r.api->infoCalls, 0); // signed out: nothing yet

    r.setToken(QStringLiteral("a"));
    // Going from no token to a token triggers a refresh. The fake has no answers, so the probes
    // here fail, but the test only counts them.
    EXPECT_EQ(r.api->infoCalls, 1);
    r.setToken(QStringLiteral("b")); // still signed in
    EXPECT_EQ(r.api->infoCalls, 1);
    connected.add(false);
    r.settle();
    EXPECT_EQ(r.api->infoCalls, 1);
    connected.add(true);
    // Just the true event, a connection made, asks the server again; the false one before it did
    // not.
    r.settle();
    EXPECT_EQ(r.api->infoCalls, 2);

    CompatRig signedIn;
    Broadcast<bool> none;
    auto w2 = startCompat(*signedIn.registry, none);
    // Checked without settle(): when already signed in, the refresh starts inside startCompat()
    // itself.
    EXPECT_EQ(signedIn.api->infoCalls, 1);
}

} // namespace
