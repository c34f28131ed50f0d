// When the intro host opens the tour or the what's-new sheet, on the
// virtual clock, and what it records once they have closed.
#include "account/auth_controller.h"
#include "core/scheduler.h"
#include "growth/intro_step.h"
#include "growth/release_notes.h"
#include "services/now_playing.h"
#include "updates/updater_state.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "tv/tv_mode.h"
#include "ui/welcome/intro_host_state.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Drives the intro host with a virtual clock and a registry whose entries are overridden, and
// counts what it asks to open. Each test builds a Host fixture, calls start(), signs an account in
// through the replaced auth controller and moves time forward with advance(). The host answers
// with its two signals, which the fixture turns into a tour count and a list of sheets. Tests then
// report the closing through tourClosed() or whatsNewClosed() and read the preferences and the
// open flag from the same registry.
class TestAuth : public AuthController
{
public:
    // Starts signed out, so a test can have the host running before signIn() changes the state.
    AuthState build(reg::Ref&) override { return {}; }
    void signIn(qint64 id, int ageDays)
    {
        // The creation date is counted back from the scheduler's wall clock, so an account's age
        // does not depend on the day the tests run. An age of 0 makes a new account, 400 an old
        // one.
        const QDateTime created =
            QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC)
                .addDays(-ageDays);
        AuthState s;
        s.token = QStringLiteral("t");
        s.user =
            models::User::fromJson(Json{{"id", id},
                                        {"username", "u"},
                                        {"created_at", json::str(created.toString(Qt::ISODate))}});
        setState(s);
    }
};

class TvOn : public TvModeController
{
public:
    TvModeState build(reg::Ref&) override { return {.active = true, .automatic = false}; }
};

struct Host
{
    // Members are destroyed in reverse order, so the clock, declared first, outlives the registry
    // and the host that run on it.
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    // The notes loader below reads this list when it is called, so a test may change it after
    // construction.
    QList<ReleaseNotes> notes{{"1.3.0", "New things"}};
    std::unique_ptr<reg::Registry> registry;
    QQuickWindow window;
    QQuickItem navigator;
    std::unique_ptr<IntroHostState> host;
    int tours = 0;
    QList<models::AppRelease> sheets;

    explicit Host(std::vector<reg::Override> extra = {})
    {
        DeviceInfo device;
        // The build suffix is there on purpose: the tests expect "1.3.0" to be recorded, without
        // "+5".
        device.appVersion = QStringLiteral("1.3.0+5");
        std::vector<reg::Override> o{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(releaseNotesLoaderProvider, NotesLoader([this] { return notes; })),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                                [] { return std::make_unique<TestAuth>(); })),
        };
        for (auto& e : extra)
            o.push_back(std::move(e));
        registry = std::make_unique<reg::Registry>(std::move(o));
        // IntroHostState is constructed without a registry argument, so the current one has to be
        // set before start() creates the host.
        reg::Registry::setCurrent(registry.get());
        navigator.setParentItem(window.contentItem());
    }
    ~Host()
    {
        // The host must go while its registry is still current. Left to the member destructors, it
        // would be destroyed after the pointer had been cleared.
        host.reset();
        reg::Registry::setCurrent(nullptr);
    }
    void start()
    {
        host = std::make_unique<IntroHostState>();
        // The source and both signal handlers are in place before componentComplete(), so no
        // opening can be missed.
        host->setContextSource([this] { return &navigator; });
        QObject::connect(host.get(), &IntroHostState::openTour,
                         [this](QQuickItem*, const QVariantList& pages) {
                             ++tours;
                             EXPECT_EQ(pages.size(), 4);
                         });
        QObject::connect(
            host.get(), &IntroHostState::openWhatsNew,
            [this](QQuickItem*, const QVariant& r) { sheets << r.value<models::AppRelease>(); });
        // No QML engine creates this object, so the completion call is made by hand.
        host->componentComplete();
    }
    // The cast holds because the constructor overrides authProvider with a factory that makes a
    // TestAuth.
    TestAuth& auth() { return static_cast<TestAuth&>(registry->holder(authProvider)); }
    AppPrefs prefs() { return registry->read(prefsProvider); }
    bool open() { return registry->read(introOpenProvider); }
    // Moves the clock, lets the registry pass on pending changes, then runs tasks that are due by
    // now, so work queued by the flush is not left for the next call.
    void advance(qint64 ms)
    {
        clock->advance(ms);
        registry->flush();
        clock->runDue();
    }
};

} // namespace

TEST(IntroHost, TourOpensAfterTheWaitAndIsMarkedWhenClosed)
{
    Host h;
    h.start();
    h.auth().signIn(7, 0);
    // One millisecond short of the 1500 ms wait; the next advance(1) reaches it exactly.
    h.advance(1499);
    EXPECT_EQ(h.tours, 0);
    h.advance(1);
    EXPECT_EQ(h.tours, 1);
    EXPECT_TRUE(h.open());
    EXPECT_TRUE(h.registry->read(introBusyProvider));
    // Nothing is recorded while the tour is open: quitting now shows it again.
    EXPECT_TRUE(h.prefs().onboarded.isEmpty());

    // Closing the tour records two things at once: the account's key in onboarded and the running
    // version in whatsNewSeen.
    h.host->tourClosed();
    EXPECT_FALSE(h.open());
    EXPECT_EQ(h.prefs().onboarded, QStringList{accountKey(h.prefs().serverUrl, 7)});
    EXPECT_EQ(h.prefs().whatsNewSeen, QStringLiteral("1.3.0"));
    // The same version's what's new does not follow the tour.
    h.advance(5000);
    EXPECT_EQ(h.tours, 1);
    EXPECT_TRUE(h.sheets.isEmpty());
    EXPECT_FALSE(h.registry->read(introBusyProvider));
}

TEST(IntroHost, WaitsWhilePlayingOrInTvMode)
{
    Host h;
    h.start();
    h.auth().signIn(7, 0);
    // A current media file holds the tour back however long the clock runs, here 10 seconds.
    h.registry->holder(nowPlayingProvider).set(NowPlaying{.mediaFileId = 3});
    h.advance(10'000);
    EXPECT_EQ(h.tours, 0);
    h.registry->holder(nowPlayingProvider).set(std::nullopt);
    h.advance(1500);
    EXPECT_EQ(h.tours, 1);

    // Building this second fixture makes its registry the current one, so h is not driven any
    // further below.
    Host tv({reg::overrideWith(tvModeProvider, std::function<std::unique_ptr<TvModeController>()>(
                                                   [] { return std::make_unique<TvOn>(); }))});
    tv.start();
    tv.auth().signIn(7, 0);
    tv.advance(10'000);
    EXPECT_EQ(tv.tours, 0);
}

TEST(IntroHost, WhatsNewOncePerVersion)
{
    Host h;
    h.start();
    // At 400 days the account is no longer new, so the tour is skipped and the release notes are
    // what is left to show.
    h.auth().signIn(7, 400);
    h.advance(1500);
    ASSERT_EQ(h.sheets.size(), 1);
    EXPECT_EQ(h.sheets[0].version, QStringLiteral("1.3.0"));
    EXPECT_EQ(h.sheets[0].notes, QStringLiteral("New things"));
    // Marked before the sheet is even closed.
    EXPECT_EQ(h.prefs().whatsNewSeen, QStringLiteral("1.3.0"));
    EXPECT_TRUE(h.open());
    h.host->whatsNewClosed();
    EXPECT_FALSE(h.open());
    EXPECT_TRUE(h.prefs().onboarded.isEmpty());

    // The seen version is kept for the whole app and not per account, so a second old account gets
    // no sheet for 1.3.0.
    h.auth().signIn(8, 400);
    h.advance(5000);
    EXPECT_EQ(h.sheets.size(), 1);
    EXPECT_EQ(h.tours, 0);
}

TEST(IntroHost, WithoutNotesTheVersionIsHandledSilently)
{
    Host h;
    // An empty list still marks the version as seen, and the open flag does not stay set for a
    // sheet that never came.
    h.notes.clear();
    h.start();
    h.auth().signIn(7, 400);
    h.advance(1500);
    EXPECT_TRUE(h.sheets.isEmpty());
    EXPECT_FALSE(h.open());
    EXPECT_EQ(h.prefs().whatsNewSeen, QStringLiteral("1.3.0"));
}

TEST(IntroHost, JustInstalledReleaseIsShownAndDismissed)
{
    Host h;
    h.start();
    models::AppRelease installed;
    installed.version = QStringLiteral("1.3.1");
    installed.notes = QStringLiteral("Fixes from the feed");
    // The updater's release wins over the loader's notes: the sheet carries 1.3.1 although the
    // device reports 1.3.0. Showing it also clears justUpdated.
    h.registry->holder(updaterProvider).setJustUpdated(installed);
    h.auth().signIn(7, 400);
    h.advance(1500);
    ASSERT_EQ(h.sheets.size(), 1);
    EXPECT_EQ(h.sheets[0].version, QStringLiteral("1.3.1"));
    EXPECT_FALSE(h.registry->read(updaterProvider).justUpdated.has_value());
}

TEST(IntroHost, NothingOpensWithoutANavigatorUntilTheStepChanges)
{
    Host h;
    h.start();
    bool haveNavigator = false;
    // Replaces the source set by start() before anyone signs in, so the first attempt already
    // finds no navigator.
    h.host->setContextSource(
        [&]() -> QQuickItem* { return haveNavigator ? &h.navigator : nullptr; });
    h.auth().signIn(7, 0);
    h.advance(10'000);
    EXPECT_EQ(h.tours, 0);
    haveNavigator = true;
    // Nothing observes the plain bool above, so the host has to be told to try again, and a fresh
    // wait follows.
    h.host->schedule();
    h.advance(1500);
    EXPECT_EQ(h.tours, 1);
}

TEST(IntroHost, AHostThatGoesAwayMidShowLeavesTheAppIdle)
{
    Host h;
    h.start();
    h.auth().signIn(7, 0);
    h.advance(1500);
    ASSERT_TRUE(h.open());
    // Destroying the host without tourClosed() must clear the open flag, which lives in the
    // registry and would otherwise outlast it.
    h.host.reset();
    EXPECT_FALSE(h.open());
    // Not marked toured: a later host shows it again.
    EXPECT_TRUE(h.prefs().onboarded.isEmpty());
    // The new host shares the registry and the tour counter with the old one, hence the expected
    // total of 2.
    h.start();
    h.advance(1500);
    EXPECT_EQ(h.tours, 2);
}
