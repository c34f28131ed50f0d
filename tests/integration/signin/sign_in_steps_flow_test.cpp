// The sign-in page's later steps against the test server, wired to the
// app's own entries: an invite link arriving mid-step, joining with it and
// what the onboarding store keeps, resetting a password and signing in
// with it, and what an access request sends.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/connection_policy.h"
#include "core/json_file.h"
#include "growth/growth_state.h"
#include "growth/invite_preview.h"
#include "integration/api/server_client_kit.h"
#include "nav/route_table.h"
#include "nav/router_provider.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "support/wait_until.h"
#include "ui/signin/sign_in_page.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace ombla::test {
namespace {

// Takes the sign-in page through its join, forgot, reset and request steps and checks the page's
// own fields, the state in the registry, and the request bodies the server recorded. PageKit saves
// the server's address in a prefs file, then builds a registry over the same folder, so the page
// starts as one already connected but signed out. Each test fills in fields, runs the step's task
// and compares; files or rules a test needs must be in place before that. The page must be
// destroyed before its kit, because its seams point into the registry.
struct PageKit
{
    explicit PageKit(TestServer& server) : server(server)
    {
        // Loaded, changed and saved before the registry is built, so that the entries reading
        // prefs through it find the address from the start.
        PrefsStore prefsFile(AppPaths(dir.path()).prefsFile());
        AppPrefs prefs = prefsFile.load();
        prefs.serverUrl = server.baseUrl();
        prefsFile.save(prefs);
        DeviceInfo device;
        device.appVersion = QStringLiteral("1.4.0");
        device.platform = QStringLiteral("linux");
        // With no boot token and a new, empty token store in memory, nobody is signed in at the
        // start and no sign-in passes from one kit to the next.
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(bootTokenProvider, std::optional<QString>()),
            reg::overrideValue(tokenStoreProvider, std::shared_ptr<TokenStore>(store)),
            reg::overrideValue(tripRouteProvider, std::optional<TripRoute>()),
        });
    }

    // The page as the sign-in screen makes it, on the app's own entries.
    std::unique_ptr<SignInPage> page()
    {
        // A raw pointer, which the seams below copy. It stays valid only while the kit lives.
        reg::Registry* r = registry.get();
        SignInPageSeams s;
        s.prefs = [r]() { return r->read(prefsProvider); };
        // The change comes as a function and is applied to the holder's current prefs, so an
        // update doesn't write back an older copy the page read before.
        s.updatePrefs = [r](const std::function<AppPrefs(const AppPrefs&)>& f) {
            r->holder(prefsProvider).update(f);
        };
        // The API is read at each call, not once while wiring, so a fetch uses the client the
        // registry holds at that moment.
        s.fetch = [r](QString url) { return fetchServerFacts(r->read(apiProvider), url); };
        wireAccountSeams(s, *registry);
        return std::make_unique<SignInPage>(s);
    }

    QString growthPath() const { return QDir(dir.path()).filePath(QStringLiteral("growth.json")); }
    // Replaces the whole file. Call it before anything reads the growth entry, so that the first
    // load sees these bytes.
    void writeGrowth(const QByteArray& bytes) const
    {
        QFile f(growthPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The state in memory. saved() below reads the same data from disk, and the tests compare both
    // because one could be right without the other.
    GrowthState growth() { return registry->read(growthProvider); }
    std::optional<Json> saved() const { return JsonFile::readSync(growthPath()); }
    bool signedIn() { return registry->read(authProvider).signedIn(); }

    // Not owned: the test's server must outlive the kit. This lets a test reset one server between
    // cases while each case gets a new kit and folder.
    TestServer& server;
    QTemporaryDir dir;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    // The last member, so it is destroyed first, while the folder and the token store are still
    // there.
    std::unique_ptr<reg::Registry> registry;
};

// Opens the test server's invite ABCD-EFGH (from Mara Quill) through a link
// that arrives while the page is on another step.
void openInviteMidStep(PageKit& kit, SignInPage& page)
{
    // Any step but join would do; starting elsewhere makes the wait below prove that the link
    // itself changed the step.
    page.go(int(LoginStep::forgot));
    const QString link =
        QStringLiteral("Join us! ombla://join?code=abcd-efgh&server=%1").arg(kit.server.baseUrl());
    // The link sits inside a sentence, and its code is in lower case, as a pasted message might
    // have it; offer must still find it.
    ASSERT_TRUE(kit.registry->holder(pendingInviteProvider).offer(link));
    // The link is handled in the background. Waiting for the step alone could end while the page
    // is still busy, before the details of the invite are there to check.
    ASSERT_TRUE(waitUntil([&]() { return page.stepName() == u"join" && !page.busy(); }));
}

TEST(SignInStepsFlow, ALinkArrivingMidStepOpensTheJoinStep)
{
    TestServer server;
    PageKit kit(server);
    auto page = kit.page();
    openInviteMidStep(kit, *page);
    // The page has taken the invite out of the entry, so it can't be opened a second time.
    EXPECT_EQ(kit.registry->read(pendingInviteProvider), std::nullopt);
    EXPECT_EQ(page->code(), QStringLiteral("ABCD-EFGH"));
    EXPECT_TRUE(page->fromInvite());
    EXPECT_TRUE(page->connected());
    EXPECT_EQ(page->joinTitle(), QStringLiteral("Join Test Home with Mara Quill"));
    EXPECT_FALSE(page->note().isValid()); // the invite has an expiry
    // The link names the server the page is already connected to, and no question is expected
    // then.
    EXPECT_FALSE(page->inviteQuestion().isValid());
}

TEST(SignInStepsFlow, ASuccessfulJoinSetsAndKeepsTheWelcome)
{
    TestServer server;
    PageKit kit(server);
    auto page = kit.page();
    openInviteMidStep(kit, *page);

    // What the router decides at the very moment the sign-in state changes.
    std::optional<QString> redirectAtSignIn;
    auto watch = kit.registry->listen(authProvider, [&](const std::optional<AuthState>&,
                                                        const AuthState& next) {
        // Only the first change to signed in is recorded, so a later change of the state can't
        // replace the answer being tested.
        if (next.signedIn() && !redirectAtSignIn)
            redirectAtSignIn = redirectFor(QStringLiteral("/login"), redirectInputs(*kit.registry));
    });
    page->setName(QStringLiteral("Nia Park"));
    // The username follows from the name until one is typed: "Nia Park" becomes "nia.park", in
    // lower case with a dot for the space.
    EXPECT_EQ(page->username(), QStringLiteral("nia.park"));
    page->setPassword(QStringLiteral("long enough"));
    run(page->joinTask());
    EXPECT_FALSE(page->error().isValid()) << page->error().toString().toStdString();
    EXPECT_TRUE(kit.signedIn());
    // The redirect is worked out inside the change of the sign-in state, so the welcome must be
    // set before that change. Set afterwards, it would come too late for this decision. For the
    // same reason a refused join has something to put back, as the next test checks.
    EXPECT_EQ(redirectAtSignIn, QStringLiteral("/welcome"));

    // Kept after the sign-in, in memory and on disk, until the welcome is seen.
    kit.registry->flush();
    const GrowthState after = kit.growth();
    EXPECT_TRUE(after.arrivedViaInvite);
    EXPECT_EQ(after.welcomeFrom, QStringLiteral("Mara Quill"));
    EXPECT_EQ(after.welcomeServer, QStringLiteral("Test Home"));
    EXPECT_EQ(kit.saved()->at("welcome_from"), "Mara Quill");
    const AppPrefs prefs = kit.registry->read(prefsProvider);
    ASSERT_EQ(prefs.recentServers.size(), 1);
    EXPECT_EQ(prefs.recentServers[0].name, QStringLiteral("Test Home"));
    const Json sent = server.requests(QStringLiteral("/api/auth/join"))[0]["json"];
    // The code goes out in the upper-case form the page shows, not as the link spelled it.
    EXPECT_EQ(sent["code"], "ABCD-EFGH");
    EXPECT_EQ(sent["username"], "nia.park");
    EXPECT_EQ(sent["display_name"], "Nia Park");
}

TEST(SignInStepsFlow, AFailedJoinRestoresTheArrival)
{
    TestServer server;
    for (bool before : {false, true}) {
        SCOPED_TRACE(before ? "arrived by invite before" : "fresh");
        // Clears what the round before left on the shared server, so each round starts from the
        // same state.
        server.reset();
        PageKit kit(server);
        if (before)
            kit.writeGrowth(R"({"arrived_via_invite": true, "welcome_from": null})");
        auto page = kit.page();
        page->setCode(QStringLiteral("used-1"));
        page->setUsername(QStringLiteral("nia"));
        page->setPassword(QStringLiteral("long enough"));
        run(page->joinTask());
        EXPECT_EQ(page->error(), QVariant(QStringLiteral("That invite code was already used.")));
        EXPECT_FALSE(kit.signedIn());
        const GrowthState after = kit.growth();
        // The flag must return to its earlier value, not simply to false: a person who had arrived
        // by invite before would otherwise lose that through one failed join.
        EXPECT_EQ(after.arrivedViaInvite, before);
        EXPECT_EQ(after.welcomeFrom, std::nullopt);
        EXPECT_EQ(after.welcomeServer, std::nullopt);
        // In the fresh round no file was written beforehand, so finding false here shows that the
        // restored state was saved, not just set in memory.
        EXPECT_EQ(kit.saved()->at("arrived_via_invite"), before);
        EXPECT_EQ(kit.saved()->at("welcome_from"), nullptr);
    }
}

TEST(SignInStepsFlow, DamagedOrMistypedOnboardingFileReadsAsDefaultsAndIsRewritten)
{
    TestServer server;
    const std::pair<const char*, QByteArray> cases[] = {
        {"not JSON", "{\"arrived_via_invite\": tru"},
        {"not an object", "[true, 3]"},
        {"a welcome of another type",
         R"({"arrived_via_invite": true, "welcome_from": 5, "good_sessions": 3})"},
        {"a server name of another type", R"({"nudge_shown": 2, "welcome_server": ["x"]})"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        server.reset();
        PageKit kit(server);
        kit.writeGrowth(bytes);
        // One bad field discards the whole file. In the third case welcome_from is 5, and the
        // well-formed good_sessions of 3 is dropped with it, which is why 0 is expected on disk at
        // the end.
        EXPECT_EQ(kit.growth(), GrowthState{});
        auto page = kit.page();
        openInviteMidStep(kit, *page);
        page->setUsername(QStringLiteral("nia"));
        page->setPassword(QStringLiteral("long enough"));
        run(page->joinTask());
        ASSERT_TRUE(kit.signedIn());
        const auto saved = kit.saved();
        ASSERT_TRUE(saved && saved->is_object());
        // A save writes all fields, not just the changed ones, so even a file that had two keys
        // comes back with eight. Adding a saved field changes this number.
        EXPECT_EQ(saved->size(), 8u);
        EXPECT_EQ(saved->at("welcome_from"), "Mara Quill");
        EXPECT_EQ(saved->at("good_sessions"), 0);
        EXPECT_EQ(saved->at("nudge_shown"), 0);
    }
}

TEST(SignInStepsFlow, ResetThenSignInWithTheNewPassword)
{
    TestServer server;
    PageKit kit(server);
    auto page = kit.page();
    // The test server tells an admin, so asking leads to the confirmation.
    page->setWho(QStringLiteral(" sam "));
    run(page->forgotTask());
    EXPECT_EQ(page->stepName(), QStringLiteral("resetAsked"));
    // The spaces around " sam " are trimmed before sending, as they are around the reset code
    // further down.
    EXPECT_EQ(server.requests(QStringLiteral("/api/auth/forgot"))[0]["json"],
              Json({{"username_or_email", "sam"}}));

    page->go(int(LoginStep::reset));
    page->setResetCode(QStringLiteral(" RESET-1 "));
    page->setNewPassword(QStringLiteral("sam-new-pw"));
    // One task does two things: it sets the new password and then signs in with it, so no separate
    // login step is run here.
    run(page->resetTask());
    EXPECT_FALSE(page->error().isValid()) << page->error().toString().toStdString();
    ASSERT_TRUE(kit.signedIn());
    EXPECT_EQ(kit.registry->read(authProvider).user->username, QStringLiteral("sam"));
    EXPECT_EQ(server.requests(QStringLiteral("/api/auth/reset"))[0]["json"],
              Json({{"token", "RESET-1"}, {"new_password", "sam-new-pw"}}));
    EXPECT_EQ(kit.registry->read(prefsProvider).recentServers.size(), 1);
}

TEST(SignInStepsFlow, ARefusedSignInAfterTheResetLeadsToTheSignInStep)
{
    TestServer server;
    PageKit kit(server);
    auto page = kit.page();
    // A server that sets the password but names no user: the typed e-mail
    // address is tried, and refused.
    server.next({{"path", "/api/auth/reset"}, {"status", 200}, {"body", {{"ok", true}}}});
    page->setWho(QStringLiteral("sam@example.com"));
    page->go(int(LoginStep::reset));
    page->setResetCode(QStringLiteral("RESET-1"));
    page->setNewPassword(QStringLiteral("sam-new-pw"));
    // Left over from an earlier try at signing in. It must be gone afterwards, since it is no
    // longer the right password.
    page->setPassword(QStringLiteral("typed before"));
    run(page->resetTask());
    EXPECT_FALSE(kit.signedIn());
    EXPECT_EQ(page->stepName(), QStringLiteral("signIn"));
    // The password did change, so the refusal appears as a note about what to do next and the
    // sign-in error stays empty.
    EXPECT_EQ(page->note(),
              QVariant(QStringLiteral("Your password was changed. Sign in with the new one.")));
    EXPECT_FALSE(page->signInError().isValid());
    // The typed address is carried over to the sign-in step, leaving only the new password to
    // enter.
    EXPECT_EQ(page->username(), QStringLiteral("sam@example.com"));
    EXPECT_EQ(page->password(), QString());
    EXPECT_EQ(server.requests(QStringLiteral("/api/auth/login"))[0]["json"]["username"],
              "sam@example.com");
}

TEST(SignInStepsFlow, AnAccessRequestSendsOnlyWhatWasFilledIn)
{
    TestServer server;
    struct Case
    {
        const char* name;
        QString email, note;
        Json keys;
    };
    // A field that is blank after trimming is left out of the body altogether, not sent as null or
    // as empty text. The note travels under the key "message".
    const Case cases[] = {
        {"blank e-mail and note", QStringLiteral("  "), QStringLiteral(" "),
         Json::array({"name", "username", "password"})},
        {"both filled in", QStringLiteral(" ada@mail.example.com "), QStringLiteral(" Hi! "),
         Json::array({"name", "username", "password", "email", "message"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        PageKit kit(server);
        auto page = kit.page();
        page->go(int(LoginStep::request));
        page->setRequestName(QStringLiteral(" Ada "));
        page->setRequestUsername(QStringLiteral(" ada2 "));
        page->setRequestPassword(QStringLiteral("12345678"));
        page->setRequestEmail(c.email);
        page->setRequestNote(c.note);
        run(page->requestTask());
        EXPECT_EQ(page->stepName(), QStringLiteral("requested"));
        EXPECT_EQ(page->username(), QStringLiteral("ada2"));
        const Json body = server.requests(QStringLiteral("/api/access-requests"))[0]["json"];
        Json keys = Json::array();
        for (const auto& [k, v] : body.items())
            keys.push_back(k);
        // Arrays are compared, so this fixes the order of the keys as well as which ones are sent.
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(body["name"], "Ada");
        // Checking for one key is enough, because the comparison above has already shown that
        // e-mail and message come together or not at all.
        if (body.contains("email")) {
            EXPECT_EQ(body["email"], "ada@mail.example.com");
            EXPECT_EQ(body["message"], "Hi!");
        }
    }
}

} // namespace
} // namespace ombla::test
