// Back in TV mode, the power menu on a recording system, and the names of
// the "Watching as" line.

#include "core/json_file.h"
#include "core/scheduler.h"
#include "nav/router_provider.h"
#include "state/paths_entries.h"
#include "state/window_control_entry.h"
#include "support/async_test.h"
#include "tv/boot_profile.h"
#include "tv/profiles.h"
#include "tv/tv_dialogs.h"
#include "tv/tv_mode.h"
#include "tv/tv_shell.h"
#include "tv/tv_system.h"
#include "unit/app/auth_fixture.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Drives Back and the power menu against a real registry whose api, token store, window and system
// are doubles. ShellKit writes the stored files, builds the registry, signs in, enters TV mode and
// hands out the router; each test then calls tvBack or showTvPowerMenu. A call that waits for an
// answer is held in a Pending while the test plays the viewer through TvDialogs, and the outcome
// is read from the router's location, the shown dialog, the TV mode state and the system's log.
class StillWindow final : public WindowControl
{
public:
    QCoro::Task<void> setFullScreen(bool) override { co_return; }
    QCoro::Task<bool> isFullScreen() override { co_return false; }
};

// Writes one word per action to a list it does not own, so the list must outlive the registry that
// holds this system.
class RecordingSystem final : public TvSystem
{
public:
    explicit RecordingSystem(QStringList* log) : TvSystem(TvSystemHost{}), m_log(log) {}
    // RestartComputer is left out, so the menu test can see that its label is missing; "Exit to
    // desktop" is not among these either, the menu adds it itself.
    QList<TvPowerAction> offers{TvPowerAction::RestartApp, TvPowerAction::ShutDown};
    QCoro::Task<QList<TvPowerAction>> offered() override { co_return offers; }
    QCoro::Task<void> restartComputer() override
    {
        *m_log << QStringLiteral("restart");
        co_return;
    }
    QCoro::Task<void> shutDown() override
    {
        *m_log << QStringLiteral("off");
        co_return;
    }
    QCoro::Task<void> openNetworkSettings() override
    {
        *m_log << QStringLiteral("network");
        co_return;
    }
    QCoro::Task<void> setOpenAtLogin(bool) override { co_return; }

private:
    QStringList* m_log;
};

// Gives a void task a result, because Pending<int> needs a value to wait for. The task is taken by
// value so that it lives in this coroutine until it has ended.
QCoro::Task<int> finished(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return 1;
}

struct ShellKit
{
    // The order matters: the files are on disk before the registry exists, the sign-in comes
    // before TV mode is entered, and the router is read last.
    explicit ShellKit(bool launchedAsTv)
    {
        JsonFile::writeSync(AppPaths(dir.path()).prefsFile(), Json{{"server_url", "http://s"}});
        // The stored display name is capitalised and the name adopted below is not, so the title
        // of the PIN pad tells which of the two was used.
        JsonFile::writeSync(AppPaths(dir.path()).profilesFile(),
                            Json{{"profiles",
                                  {{{"key", "u1"},
                                    {"server", "http://s"},
                                    {"user", {{"id", 1}, {"display_name", "Olive"}}},
                                    {"primary", true}}}}});
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(tvLaunchProvider, launchedAsTv),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<FlakyTokenStore>())),
            reg::overrideValue(apiProvider,
                               std::shared_ptr<OmblaApi>(std::make_shared<ScriptedApi>())),
            reg::overrideValue(windowControlProvider,
                               std::shared_ptr<WindowControl>(std::make_shared<StillWindow>())),
            reg::overrideValue(tvSystemProvider,
                               std::shared_ptr<TvSystem>(std::make_shared<RecordingSystem>(&log))),
        });
        run(registry->holder(authProvider).adopt(QStringLiteral("t"), userJson(1, "olive")));
        run(registry->holder(tvModeProvider).enter());
        // Runs what signing in and entering left on the virtual scheduler, so each test starts
        // from a settled state.
        clock->runDue();
        router = registry->read(routerProvider);
    }
    TvDialogs& dialogs() { return registry->holder(tvDialogsProvider); }
    // Returns a copy, empty while no dialog is open.
    std::optional<TvDialog> shown() { return registry->read(tvDialogsProvider); }
    QString path() { return router->location(); }

    // Members are destroyed in reverse order: the registry goes first, while the scheduler, the
    // directory and the log its objects use are still there.
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    QStringList log;
    std::unique_ptr<reg::Registry> registry;
    Router* router = nullptr;
};

TEST(TvShell, WatchingNames)
{
    EXPECT_EQ(tvWatchingNames({}), "");
    EXPECT_EQ(tvWatchingNames({"Ann"}), "Ann");
    EXPECT_EQ(tvWatchingNames({"Ann", "Ben"}), "Ann and Ben");
    // Only the last gap gets "and", with no comma before it.
    EXPECT_EQ(tvWatchingNames({"Ann", "Ben", "Cy"}), "Ann, Ben and Cy");
}

TEST(TvShell, BackTable)
{
    ShellKit kit(false);
    kit.router->go(QStringLiteral("/tv"));
    EXPECT_EQ(kit.path(), "/tv");
    run(tvBack(kit.registry.get()));
    kit.clock->runDue();
    EXPECT_EQ(kit.path(), "/tv/home") << "signed in: from who's watching to the home page";
    for (const char* page : {"/tv/search", "/tv/title/5", "/tv/add"}) {
        kit.router->go(QString::fromLatin1(page));
        run(tvBack(kit.registry.get()));
        EXPECT_EQ(kit.path(), "/tv/home") << page;
    }
    // Entered from the desktop: Back on the home page asks; Stay keeps it.
    Pending<int> asking(finished(tvBack(kit.registry.get())));
    ASSERT_TRUE(kit.shown());
    EXPECT_EQ(kit.shown()->title, "Leave TV mode?");
    EXPECT_EQ(kit.shown()->yes, "Leave");
    EXPECT_EQ(kit.shown()->no, "Stay");
    // The first tvBack is still waiting for its answer here. This second one closes the dialog and
    // returns, and the first then ends as if Stay had been chosen, since TV mode remains active.
    run(tvBack(kit.registry.get()));
    EXPECT_FALSE(kit.shown()) << "Back closes the open dialog first";
    ASSERT_TRUE(waitUntil([&] { return asking.done; }, 5000));
    EXPECT_TRUE(kit.registry->read(tvModeProvider).active);
    Pending<int> leaving(finished(tvBack(kit.registry.get())));
    // The answer is the value "yes", not the button's label "Leave".
    kit.dialogs().answer(QStringLiteral("yes"));
    ASSERT_TRUE(waitUntil([&] { return leaving.done; }, 5000));
    EXPECT_FALSE(kit.registry->read(tvModeProvider).active);
}

TEST(TvShell, BackOnHomeInARunStartedAsATvDoesNothing)
{
    ShellKit kit(true);
    kit.router->go(QStringLiteral("/tv/home"));
    // Running to the end without an answer already shows that no question is asked; the next line
    // confirms it.
    run(tvBack(kit.registry.get()));
    EXPECT_FALSE(kit.shown());
    EXPECT_EQ(kit.path(), "/tv/home");
}

TEST(TvShell, PowerMenuOffersWhatTheSystemCanDo)
{
    ShellKit kit(true);
    Pending<int> menu(finished(showTvPowerMenu(kit.registry.get())));
    ASSERT_TRUE(kit.shown());
    QStringList labels;
    // shown() returns a temporary, so the loop needs this copy to keep the entries alive while it
    // walks them.
    const TvDialog menuShown = *kit.shown();
    for (const auto& [value, label] : menuShown.entries)
        labels << label;
    EXPECT_EQ(labels, (QStringList{"Restart Ombla", "Shut down", "Exit to desktop"}));
    kit.dialogs().answer(QStringLiteral("off"));
    ASSERT_TRUE(waitUntil([&] { return menu.done; }, 5000));
    EXPECT_EQ(kit.log, QStringList{"off"});

    // Exit with the primary's PIN: a cancelled pad keeps TV mode.
    kit.registry->holder(profilesProvider).setPin(QStringLiteral("u1"), QStringLiteral("2580"));
    Pending<int> exit(finished(showTvPowerMenu(kit.registry.get())));
    kit.dialogs().answer(QStringLiteral("exit"));
    // Waits for the kind, not just for a dialog, so that the menu itself is not taken for the PIN
    // pad.
    ASSERT_TRUE(waitUntil([&] { return kit.shown() && kit.shown()->kind == "pin"; }, 5000));
    EXPECT_EQ(kit.shown()->title, "olive's PIN") << "the primary's name as TV mode last saw it";
    kit.dialogs().dismiss();
    ASSERT_TRUE(waitUntil([&] { return exit.done; }, 5000));
    EXPECT_TRUE(kit.registry->read(tvModeProvider).active);

    Pending<int> again(finished(showTvPowerMenu(kit.registry.get())));
    kit.dialogs().answer(QStringLiteral("exit"));
    ASSERT_TRUE(waitUntil([&] { return kit.shown() && kit.shown()->kind == "pin"; }, 5000));
    // No confirming call follows: the fourth digit completes the pad.
    for (const char* d : {"2", "5", "8", "0"})
        kit.dialogs().pinDigit(QString::fromLatin1(d));
    ASSERT_TRUE(waitUntil([&] { return again.done; }, 5000));
    // Compares the whole state, where the checks above read only its active field.
    EXPECT_EQ(kit.registry->read(tvModeProvider), (TvModeState{false, false}));

    // Without a PIN the exit needs nothing; outside a TV start there is no menu.
    ShellKit plain(false);
    Pending<int> none(finished(showTvPowerMenu(plain.registry.get())));
    // Checked without waiting: the task must have ended within the call itself.
    EXPECT_TRUE(none.done);
    EXPECT_FALSE(plain.shown());
}

} // namespace
} // namespace ombla::test
