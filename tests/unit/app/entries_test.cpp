// The small app-wide entries: feature flags, session refresh, the online
// flag, the boot profile, free disk space.

#include "app/start_values.h"
#include "auth_fixture.h"
#include "core/disk_space.h"
#include "services/feature_flags.h"
#include "services/group_scope_entry.h"
#include "services/session_refresh.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "tv/boot_profile.h"
#include "tv/profile_secrets.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Flags fail open: a missing or badly typed value leaves a feature on.
TEST(FeatureFlags, OnUnlessTheServerSaysFalse)
{
    struct Row
    {
        const char* user;
        std::vector<bool> expect; // soundboard, seats, guessYear, predictions, badges, streaks
    };
    // Only a literal false turns a flag off, so "no" and 0 leave seats and soundboard on, and a
    // features value that is not an object is ignored. "games":false turns off guessYear and
    // predictions together, but "games":true does not bring back predictions when that has its own
    // false.
    const Row rows[] = {
        {R"({})", {true, true, true, true, true, true}},
        {R"({"features":{"games":false}})", {true, true, false, false, true, true}},
        {R"({"features":{"guess_year":false}})", {true, true, false, true, true, true}},
        {R"({"features":{"predictions":false,"games":true}})",
         {true, true, true, false, true, true}},
        {R"({"features":{"seats":"no","soundboard":0}})", {true, true, true, true, true, true}},
        {R"({"features":{"seats":false,"badges":false,"streaks":false}})",
         {true, false, true, true, false, false}},
        {R"({"features":["games"]})", {true, true, true, true, true, true}},
        {R"({"features":"off"})", {true, true, true, true, true, true}},
    };
    for (const Row& r : rows) {
        // The getters below must be listed in the same order as Row::expect, since the two vectors
        // are compared by position.
        const FeatureFlags f = FeatureFlags::fromUserJson(Json::parse(r.user));
        EXPECT_EQ((std::vector<bool>{f.soundboard(), f.seats(), f.guessYear(), f.predictions(),
                                     f.badges(), f.streaks()}),
                  r.expect)
            << r.user;
    }
}

TEST(FeatureFlags, FollowTheSignedInUser)
{
    // The flags come from the cached user in the prefs file, so they hold before the server has
    // answered anything.
    AuthKit kit(QStringLiteral("tok"), Json{{"id", 1}, {"features", {{"games", false}}}});
    EXPECT_FALSE(kit.registry->read(featureFlagsProvider).guessYear());
    // No answer is scripted for logout, so a request to the server fails as offline. The user is
    // dropped all the same, and the flags go back to on.
    run(kit.auth().logout());
    EXPECT_TRUE(kit.registry->read(featureFlagsProvider).guessYear()) << "signed out: all on";
}

TEST(SessionRefresh, RenewsAtStartThenEverySixHoursWithOneTimer)
{
    // Must be in place before the refresher sets its timer, or advance() would have nothing to
    // fire.
    ScopedVirtualScheduler clock;
    int calls = 0;
    SessionRefresher r([&]() { ++calls; });
    r.start();
    // A second start calls at once again, which makes 2 calls, but replaces the timer and does not
    // add another. Two timers would give 4 calls after one period, not 3.
    r.start();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(clock->pendingCount(), 1u);
    // One millisecond short of the period, then the last one, to pin the exact moment.
    clock->advance(SessionRefresher::kPeriodMs - 1);
    EXPECT_EQ(calls, 2);
    clock->advance(1);
    EXPECT_EQ(calls, 3);
    clock->advance(SessionRefresher::kPeriodMs);
    EXPECT_EQ(calls, 4);
    r.stop();
    clock->advance(SessionRefresher::kPeriodMs);
    EXPECT_EQ(calls, 4);
}

TEST(SessionRefresh, EntryDrivesTheControllerAndStopsWhenDisposed)
{
    // Declared outside the inner block so that it outlives the kit and can still be asked for
    // pending timers once the registry is gone.
    ScopedVirtualScheduler clock;
    {
        AuthKit kit(QStringLiteral("tok-a"), userJson(7, "ada"));
        kit.api->answers["refreshSession"] = ScriptedApi::value(Json{{"token", "tok-b"}});
        startSessionRefresh(*kit.registry);
        // Runs the refresh that is due at the start, without moving the clock on to the periodic
        // one.
        clock->runDue();
        EXPECT_EQ(kit.auth().bearer(), QStringLiteral("tok-b"));
        EXPECT_EQ(kit.api->count("refreshSession"), 1);
    }
    EXPECT_EQ(clock->pendingCount(), 0u) << "the periodic timer went with the registry";
}

TEST(OnlineFlag, RepeatedReportsWakeWatchersOnceAndApplyAfterTheCurrentWork)
{
    ScopedVirtualScheduler clock;
    AuthKit kit;
    int woken = 0;
    auto sub = kit.registry->listen(onlineProvider, [&](auto&&, auto&&) { ++woken; });
    reportOnline(*kit.registry, false);
    EXPECT_TRUE(kit.registry->read(onlineProvider)) << "queued, not applied inside the request";
    // Sent while the first report is still queued, so both ask for the same change and the watcher
    // may be woken only once.
    reportOnline(*kit.registry, false);
    clock->runDue();
    kit.registry->flush();
    EXPECT_FALSE(kit.registry->read(onlineProvider));
    EXPECT_EQ(woken, 1);
}

TEST(DiskSpace, AFolderNotMadeYetIsMeasuredOnItsNearestAncestor)
{
    QTemporaryDir dir;
    LinuxDiskSpaceProvider disk;
    // None of the three folders exists, as for a download folder chosen but not yet created.
    const auto space = run(disk.query(dir.filePath("films/new/deeper")));
    ASSERT_TRUE(space);
    EXPECT_GT(space->total, 0);
    EXPECT_GE(space->total, space->free);
    // Climbs past the two missing levels to the temporary folder. cleanPath puts the expected path
    // in the same normal form.
    EXPECT_EQ(nearestExistingFolder(dir.filePath("films/new")), QDir::cleanPath(dir.path()));
    // An empty path has no ancestor to measure, so the answer is nullopt and not a size of zero.
    EXPECT_EQ(run(disk.query(QString())), std::nullopt);
}

TEST(DefaultEntries, WithoutStartValues)
{
    reg::Registry r;
    EXPECT_TRUE(r.read(groupScopeProvider).isDefault());
    EXPECT_FALSE(r.read(tvLaunchProvider));
    EXPECT_FALSE(r.read(bootTokenProvider));
    // The cast yields null for another class, so these two lines check which implementation is the
    // default.
    EXPECT_TRUE(std::dynamic_pointer_cast<MemoryProfileSecrets>(r.read(profileSecretsProvider)));
    EXPECT_TRUE(std::dynamic_pointer_cast<SecureTokenStore>(r.read(tokenStoreProvider)));
    EXPECT_FALSE(r.read(authProvider).signedIn());
    // App paths have no default. Reading them throws an error that names the entry, which points
    // to the start value left out.
    try {
        r.read(appPathsProvider);
        ADD_FAILURE() << "no start value";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "appPathsProvider must be overridden");
    }
}

TEST(DefaultEntries, StartValuesReachTheirEntriesAndSeedTheSignIn)
{
    QTemporaryDir dir;
    StartValues v{AppPaths(dir.path())};
    // Only the name is set. The "1.0.0" and "windows" in the last two checks are not set by this
    // test.
    v.device.name = QStringLiteral("Den");
    v.tokenStore = std::make_shared<MemoryTokenStore>(QStringLiteral("tok"));
    v.bootToken = QStringLiteral("tok");
    v.tvLaunch = true;
    v.profileSecrets = std::make_shared<MemoryProfileSecrets>();
    v.bootAccountKey = QStringLiteral("u9");
    reg::Registry r(startOverrides(v));
    EXPECT_EQ(r.read(deviceInfoProvider).name, "Den");
    // Compares pointers: the entry must hold the very store that start-up made, not another one
    // with the same token.
    EXPECT_EQ(r.read(tokenStoreProvider), v.tokenStore);
    EXPECT_TRUE(r.read(tvLaunchProvider));
    EXPECT_EQ(r.read(profileSecretsProvider), v.profileSecrets);
    EXPECT_EQ(r.read(activeAccountKeyProvider), QStringLiteral("u9"));
    // Derived from two start values: the app's base paths and the boot account key "u9".
    EXPECT_EQ(r.read(accountPathsProvider), AppPaths(dir.path()).forAccount(QStringLiteral("u9")));
    EXPECT_EQ(r.read(authProvider).token, QStringLiteral("tok"));
    EXPECT_EQ(userAgentFor(r.read(deviceInfoProvider)), "Ombla/1.0.0 (windows)");
    EXPECT_EQ(appHeaderFor(r.read(deviceInfoProvider)), "1.0.0; windows");
}

} // namespace
} // namespace ombla::test
