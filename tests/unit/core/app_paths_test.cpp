/*
 * Checks where the app's files lie under a data root, and how those places change with the active
 * account. The first tests use AppPaths alone: a table compares paths with and without an account,
 * and awkward account keys must stay inside the profiles folder. The last test goes through the
 * registry, where a boot key sets the first account and setting another key gives listeners new
 * paths. That notice arrives only once the virtual clock runs its due work.
 */
#include "core/scheduler.h"
#include "state/paths_entries.h"

#include <QDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ombla;

namespace {

const QString kRoot = QStringLiteral("/data/ombla");

// Builds the expected path with the platform's own separators, so the tables can use forward
// slashes everywhere.
QString under(const QString& relative)
{
    return QDir::toNativeSeparators(kRoot + QLatin1Char('/') + relative);
}

TEST(AppPaths, SharedFilesLieInRootAndAccountFilesFollowTheAccount)
{
    const AppPaths primary(kRoot);
    const AppPaths profile = primary.forAccount(QStringLiteral("u42"));
    struct Row
    {
        // A pointer to the getter lets one loop call each of them on both objects. A new path
        // needs only a new row.
        QString (AppPaths::*getter)() const;
        const char* primaryPath;
        const char* profilePath;
    };
    const Row rows[] = {
        {&AppPaths::prefsFile, "prefs.json", "prefs.json"},
        {&AppPaths::profilesFile, "profiles.json", "profiles.json"},
        {&AppPaths::tvPrefsFile, "tv.json", "tv.json"},
        {&AppPaths::autoQueueFile, "auto-queue.json", "auto-queue.json"},
        {&AppPaths::downloadsStateDir, "downloads", "downloads"},
        {&AppPaths::updatesDir, "updates", "updates"},
        {&AppPaths::artCacheDir, "art-cache", "art-cache"},
        {&AppPaths::eventsFile, "events-outbox.json", "profiles/u42/events-outbox.json"},
        {&AppPaths::watchStateFile, "watch-state.json", "profiles/u42/watch-state.json"},
        {&AppPaths::requestsSeenFile, "requests-seen.json", "profiles/u42/requests-seen.json"},
        {&AppPaths::catalogCacheDir, "catalog-cache", "profiles/u42/catalog-cache"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.primaryPath);
        EXPECT_EQ((primary.*row.getter)(), under(QString::fromLatin1(row.primaryPath)));
        EXPECT_EQ((profile.*row.getter)(), under(QString::fromLatin1(row.profilePath)));
    }
    EXPECT_EQ(profile.root(), kRoot);
    EXPECT_EQ(primary.accountDir(), std::nullopt);
    EXPECT_EQ(primary.forAccount(std::nullopt), primary);
    EXPECT_EQ(primary.forAccount(QString()), primary);
    EXPECT_EQ(profile.forAccount(std::nullopt), primary) << "forAccount starts from the root again";
}

TEST(AppPaths, AnAccountKeyNeverLeavesTheProfilesFolder)
{
    const AppPaths primary(kRoot);
    // These keys would climb out of the folder or split into several parts if used as they are.
    // The result must be one segment below profiles, with neither kind of slash in it, and not
    // "..".
    for (const char* key : {"../../etc", "..", "a/b", "a\\b", "c:x"}) {
        SCOPED_TRACE(key);
        const auto dir = primary.forAccount(QString::fromLatin1(key)).accountDir();
        ASSERT_TRUE(dir);
        const QString prefix = under(QStringLiteral("profiles")) + QDir::separator();
        ASSERT_TRUE(dir->startsWith(prefix));
        const QString segment = dir->mid(prefix.size());
        EXPECT_FALSE(segment.contains(QLatin1Char('/')) || segment.contains(QLatin1Char('\\')));
        EXPECT_NE(segment, QStringLiteral(".."));
    }
}

TEST(AppPathsEntries, RootMustBeGivenAndAccountPathsFollowTheActiveKey)
{
    ScopedVirtualScheduler clock;
    {
        // Without an override the read must throw, and the text must name the provider, so a
        // missing start value is easy to trace.
        reg::Registry bare;
        try {
            bare.read(appPathsProvider);
            FAIL() << "reading appPathsProvider without a start value must fail";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "appPathsProvider must be overridden");
        }
    }

    reg::Registry r({reg::overrideValue(appPathsProvider, AppPaths(kRoot)),
                     reg::overrideValue(bootAccountKeyProvider, std::optional<QString>("u7"))});
    EXPECT_EQ(r.read(activeAccountKeyProvider), std::optional<QString>("u7"));
    EXPECT_EQ(r.read(accountPathsProvider).catalogCacheDir(), under("profiles/u7/catalog-cache"));

    std::vector<QString> seen;
    auto sub =
        r.listen(accountPathsProvider, [&](const std::optional<AppPaths>&, const AppPaths& next) {
            seen.push_back(next.catalogCacheDir());
        });
    r.holder(activeAccountKeyProvider).set(std::nullopt);
    clock->runDue();
    // Compares the whole list: one notice for the one change, and none for the value in force when
    // listening began. No key means the root's own folder.
    EXPECT_EQ(seen, std::vector<QString>{under("catalog-cache")});
    r.holder(activeAccountKeyProvider).set(QStringLiteral("u9"));
    clock->runDue();
    EXPECT_EQ(seen.back(), under("profiles/u9/catalog-cache"));
}

} // namespace
