// TV mode's switch: the tv.json read rules and the merge of its two
// writers, entering and leaving in their order with the window's earlier
// full screen, the start-mode rule and the shortcut's rule.

#include "core/app_log.h"
#include "core/json_file.h"
#include "core/scheduler.h"
#include "nav/router_provider.h"
#include "state/paths_entries.h"
#include "state/window_control_entry.h"
#include "support/async_test.h"
#include "tv/boot_profile.h"
#include "tv/profiles.h"
#include "tv/tv_mode.h"
#include "tv/tv_mode_start.h"
#include "tv/tv_prefs.h"
#include "unit/app/auth_fixture.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// The window as TV mode sees it, every call written down.
class RecordingWindow final : public WindowControl
{
public:
    // Set by a test to give the window's state before TV mode, then overwritten by each
    // setFullScreen call, so it doubles as the window's current state.
    bool fullScreen = false;
    // The answer to the question takes this long on the virtual clock.
    qint64 answerMs = 0;
    QStringList calls;
    QCoro::Task<void> setFullScreen(bool on) override
    {
        // The requested value is noted even when the window is already in that state, which is how
        // a repeated "full screen on" stays visible in the list.
        calls << QStringLiteral("full screen %1").arg(on ? "on" : "off");
        fullScreen = on;
        co_return;
    }
    QCoro::Task<bool> isFullScreen() override
    {
        calls << QStringLiteral("asked");
        // With 0 the answer comes without touching the clock, so a plain run() finishes it. Above
        // 0 the caller stays suspended until the test advances the clock that far.
        if (answerMs > 0)
            co_await sleep(answerMs);
        co_return fullScreen;
    }
};

// Gives a void task a result so that it can be held in Pending<int>. The 1 carries no meaning;
// what a test reads is whether the task is done.
QCoro::Task<int> counted(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return 1;
}

struct TvKit;
bool settle(TvKit& kit, const std::function<bool()>& done);

// One TV app on a temporary directory. The constructor writes the files first and builds the
// registry last, so whatever a provider reads on first use is already there. Signing in is left to
// the test.
struct TvKit
{
    // A null tvJson, the default, writes no tv.json at all, which differs from passing an empty
    // object. launchedAsTv stands for a launch as a TV and is independent of the start_in_tv
    // preference in the file.
    explicit TvKit(bool launchedAsTv = false, Json tvJson = nullptr)
    {
        // Loads, changes one member and saves, so the other preferences keep the values the store
        // gives them. The path comes from the same directory as the appPathsProvider override
        // below, and the two must stay in step.
        PrefsStore store(AppPaths(dir.path()).prefsFile());
        AppPrefs prefs = store.load();
        prefs.serverUrl = QStringLiteral("http://tv.example");
        store.save(prefs);
        if (!tvJson.is_null())
            JsonFile::writeSync(AppPaths(dir.path()).tvPrefsFile(), tvJson);
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(tvLaunchProvider, launchedAsTv),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<FlakyTokenStore>())),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
            reg::overrideValue(windowControlProvider, std::shared_ptr<WindowControl>(window)),
        });
    }
    TvModeController& tv() { return registry->holder(tvModeProvider); }
    TvModeState state() { return registry->read(tvModeProvider); }
    void signIn(qint64 id, const char* name)
    {
        // Adopts a finished session directly, without a login request. signIn(1, "olive") uses the
        // token "tok-olive".
        run(registry->holder(authProvider)
                .adopt(QStringLiteral("tok-") + name, userJson(id, name)));
    }
    Json tvFile() const
    {
        // Reads the disk, not the provider, so it shows what was really written. If nothing can be
        // read the result is a null Json.
        return JsonFile::readSync(AppPaths(dir.path()).tvPrefsFile()).value_or(Json());
    }

    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<ScriptedApi> api = std::make_shared<ScriptedApi>();
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
    // Declared last so that it is destroyed first, while the window, the api, the directory and
    // the virtual clock its entries may use still exist.
    std::unique_ptr<reg::Registry> registry;
};

// Detached work here waits on nothing but the virtual clock's due timers.
bool settle(TvKit& kit, const std::function<bool()>& done)
{
    // The condition is tested before each round, so one that already holds runs nothing. After 50
    // rounds the loop gives up, and a condition that is never met fails the test instead of
    // hanging it.
    for (int i = 0; i < 50 && !done(); ++i) {
        kit.clock->runDue();
        QCoreApplication::processEvents();
    }
    return done();
}

TEST(TvPrefs, ReadRules)
{
    struct Row
    {
        const char* json;
        // Only the differences from the defaults: an empty Change means that the text must read as
        // plain TvPrefs{}.
        TvPrefs::Change expected;
    };
    // Each key is judged on its own. A value of the wrong type falls back to that key's default
    // without spoiling its neighbours: with cec_wake_tv false and cec null, the first is taken and
    // the second ignored. Numbers and the string "true" do not count as booleans, and an unknown
    // hwdec word or a root that is no object leaves the defaults.
    const Row rows[] = {
        {R"({})", {}},
        {R"({"cec": "no"})", {}},
        {R"({"cec": false})", {.cec = false}},
        {R"({"cec_wake_tv": false, "cec": null})", {.cecWakeTv = false}},
        {R"({"start_in_tv": 1, "open_at_login": "true", "surround": 1})", {}},
        {R"({"start_in_tv": true, "open_at_login": true, "surround": true})",
         {.startInTv = true, .openAtLogin = true, .surround = true}},
        {R"({"hwdec": "copy"})", {.hwdec = HwdecMode::Copy}},
        {R"({"hwdec": "off"})", {.hwdec = HwdecMode::Off}},
        {R"({"hwdec": "vaapi"})", {}},
        {R"({"hwdec": 2})", {}},
        {R"([true])", {}},
        {R"("start_in_tv")", {}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(TvPrefs::fromJson(Json::parse(r.json)), TvPrefs{}.copyWith(r.expected)) << r.json;
    // Collected in iteration order and compared as a vector, so the order of the keys is checked
    // along with their names.
    std::vector<std::string> keys;
    const Json defaults = TvPrefs{}.toJson();
    for (const auto& [k, v] : defaults.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"start_in_tv", "open_at_login", "cec", "cec_wake_tv",
                                              "hwdec", "surround"}));
    EXPECT_EQ(hwdecMode::label(HwdecMode::Copy), "Compatible (copy back)");
}

TEST(TvPrefs, UpdateMergesIntoWhatTheFileHolds)
{
    {
        // An array is no object: defaults, and the next update writes the six keys only.
        TvKit kit(false, Json::array({1}));
        EXPECT_EQ(kit.registry->read(tvPrefsProvider), TvPrefs{});
        kit.registry->holder(tvPrefsProvider).update([](TvPrefs p) {
            return p.copyWith({.hwdec = HwdecMode::Off});
        });
        EXPECT_EQ(kit.tvFile(), (TvPrefs{.hwdec = HwdecMode::Off}).toJson());
    }
    {
        // Starts with two members that TvPrefs does not know, "keys" and "other", next to one that
        // it does.
        TvKit kit(false, Json{{"keys", {{"up", 5}}}, {"other", 1}, {"cec", false}});
        // This read has to come before the file is rewritten below: it makes the holder load the
        // old content, so that a merge from its memory would bring back 5 for "up" instead of 6.
        EXPECT_FALSE(kit.registry->read(tvPrefsProvider).cec);
        // The learned keys change in the file behind the holder's back.
        JsonFile::writeSync(AppPaths(kit.dir.path()).tvPrefsFile(),
                            Json{{"keys", {{"up", 6}}}, {"other", 1}, {"cec", false}});
        kit.registry->holder(tvPrefsProvider).update([](TvPrefs p) {
            return p.copyWith({.startInTv = true});
        });
        EXPECT_TRUE(kit.registry->read(tvPrefsProvider).startInTv) << "published first";
        const Json file = kit.tvFile();
        EXPECT_EQ(file["keys"], Json({{"up", 6}}));
        EXPECT_EQ(file["other"], 1);
        EXPECT_EQ(file["start_in_tv"], true);
        EXPECT_EQ(file["cec"], false);
        // The six preference keys plus "keys" and "other": 6 + 2 = 8. Nothing was lost and nothing
        // was added twice.
        EXPECT_EQ(file.size(), 8u);
    }
}

TEST(TvMode, StartModeIsReadOnce)
{
    // Neither the launch flag nor the file asks for TV mode here. The next two checks turn on one
    // of the two sources at a time, and either is enough.
    EXPECT_FALSE(TvKit().state().automatic);
    EXPECT_TRUE(TvKit(true).state().automatic);
    TvKit byPref(false, Json{{"start_in_tv", true}});
    EXPECT_TRUE(byPref.state().automatic);
    EXPECT_FALSE(byPref.state().active) << "never active when built";
    byPref.registry->holder(tvPrefsProvider).update([](TvPrefs p) {
        return p.copyWith({.startInTv = false});
    });
    // Flushed before the check, so that a recomputation set off by the update would show.
    byPref.registry->flush();
    EXPECT_TRUE(byPref.state().automatic) << "counts from the next start";
}

TEST(TvMode, EnterAndLeaveInOrder)
{
    TvKit kit;
    kit.signIn(1, "olive");
    kit.window->fullScreen = false;
    QList<bool> published;
    // The listener writes into the window's own list, which puts published states and window calls
    // in one sequence that can be compared.
    auto sub = kit.registry->listen(tvModeProvider, [&](auto&&, const TvModeState& s) {
        published << s.active;
        kit.window->calls << QStringLiteral("active %1").arg(s.active);
    });
    // Holds the first enter() at its question to the window for 50 ms, which opens the gap in
    // which the second enter() is made.
    kit.window->answerMs = 50;
    Pending<int> entering(counted(kit.tv().enter()));
    // Must finish although the clock stands still. If the second call asked the window too,
    // "asked" would appear twice in the list below.
    run(kit.tv().enter());
    EXPECT_FALSE(entering.done);
    kit.clock->advance(50);
    ASSERT_TRUE(entering.done);
    // Back to 0, so the later calls can be driven by run() without advancing the clock.
    kit.window->answerMs = 0;
    EXPECT_EQ(kit.window->calls, (QStringList{"active 1", "asked", "full screen on"}))
        << "published before the first wait; a second enter meanwhile does nothing";
    EXPECT_EQ(kit.registry->read(profilesProvider).activeKey, "u1") << "ensureSelf ran";
    ASSERT_EQ(kit.registry->read(profilesProvider).profiles.size(), 1);

    kit.window->calls.clear();
    run(kit.tv().leave());
    // The second leave() finds TV mode off already and adds nothing to the list.
    run(kit.tv().leave());
    EXPECT_EQ(kit.window->calls, (QStringList{"active 0", "full screen off"}));

    // Entered from a window that was full screen already: it stays so.
    kit.window->calls.clear();
    // Changes the answer the next enter() gets. Leaving hands that answer back to the window, so
    // the last call becomes "full screen on" where the first round ended with "full screen off".
    kit.window->fullScreen = true;
    run(kit.tv().enter());
    run(kit.tv().leave());
    EXPECT_EQ(kit.window->calls,
              (QStringList{"active 1", "asked", "full screen on", "active 0", "full screen on"}));

    QStringList logged;
    // The log may hold records from elsewhere, so the messages are picked by component and checked
    // with contains, not by position.
    for (const auto& r : appLog().recent()) {
        if (r.component == "tv")
            logged << r.msg;
    }
    EXPECT_TRUE(logged.contains("entered TV mode"));
    EXPECT_TRUE(logged.contains("left TV mode"));
}

// Ctrl+Shift+T toggles while signed in, unless TV mode is both on and this
// run's start mode; a run started as a TV leaves through exitToDesktop, and
// the shortcut works from then on.
TEST(TvMode, ShortcutRulesAndTheExitToTheDesktop)
{
    TvKit kit(true);
    EXPECT_FALSE(kit.tv().shortcut()) << "signed out";
    startTvMode(*kit.registry);
    kit.clock->runDue();
    EXPECT_FALSE(kit.state().active) << "--kiosk signed out with no profile: nothing";
    EXPECT_TRUE(kit.state().automatic);
    Router* router = kit.registry->read(routerProvider);
    EXPECT_EQ(router->location(), "/login");

    kit.signIn(1, "olive");
    // The return value tells whether the press was taken. The entering goes on detached after
    // that, which is why the next line waits for the window.
    EXPECT_TRUE(kit.tv().shortcut()) << "auto but not active: the first press enters";
    ASSERT_TRUE(settle(kit, [&] { return kit.window->fullScreen; }));
    EXPECT_TRUE(kit.state().active);
    kit.clock->runDue();
    EXPECT_EQ(router->location(), "/tv");
    EXPECT_FALSE(kit.tv().shortcut()) << "active and auto: nothing";
    EXPECT_TRUE(kit.state().active);

    run(kit.tv().exitToDesktop());
    kit.clock->runDue();
    // Both flags are cleared. Had automatic stayed set, the shortcut would be refused again once
    // TV mode was active.
    EXPECT_EQ(kit.state(), (TvModeState{false, false}));
    EXPECT_EQ(router->location(), "/");
    EXPECT_FALSE(kit.registry->read(tvPrefsProvider).startInTv) << "the preference is untouched";
    EXPECT_TRUE(kit.tv().shortcut());
    // Waits for the window as well as the flag. The flag is published first, so waiting on it
    // alone would press the shortcut again while the entering was still under way.
    ASSERT_TRUE(settle(kit, [&] { return kit.state().active && kit.window->fullScreen; }));
    EXPECT_TRUE(kit.tv().shortcut()) << "entered by hand: the shortcut leaves";
    ASSERT_TRUE(settle(kit, [&] { return !kit.state().active; }));
}

TEST(TvMode, StartModeEntersWhenSomeoneCanWatch)
{
    {
        TvKit kit(true);
        kit.signIn(1, "olive");
        startTvMode(*kit.registry);
        ASSERT_TRUE(settle(kit, [&] { return kit.state().active; }));
    }
    {
        // Nobody signs in here; the one stored profile, "u2", has to be enough.
        TvKit kit(true);
        JsonFile::writeSync(
            AppPaths(kit.dir.path()).profilesFile(),
            Json{{"profiles",
                  {{{"key", "u2"}, {"server", "http://tv.example"}, {"user", {{"id", 2}}}}}}});
        // Drops whatever the provider may hold, so that it is read again with the file just
        // written.
        kit.registry->invalidate(profilesProvider);
        startTvMode(*kit.registry);
        EXPECT_TRUE(kit.state().active) << "a couch profile is enough";
    }
    {
        TvKit kit(false);
        kit.signIn(1, "olive");
        startTvMode(*kit.registry);
        EXPECT_FALSE(kit.state().active) << "not the start mode";
    }
}

} // namespace
} // namespace ombla::test
