/*
 * Tests the registry entries that wire the catalog repository to the account, the online flag and
 * the title pages. A small world overrides the paths, the server interface and the download
 * engine, so the real entries run against a temporary folder and a fake server. One test moves
 * queued work with a virtual clock; the title test waits on the real event loop instead.
 */
#include "account/api_entries.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "services/catalog_entries.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "support/async_test.h"
#include "support/wait_until.h"
#include "unit/services/fake_catalog_api.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;

namespace {

struct Entries
{
    // The folder and the fake server come before the registry because its overrides use both.
    // Members are destroyed in reverse, so the registry goes first and the folder is removed last.
    QTemporaryDir dir;
    std::shared_ptr<FakeCatalogApi> api = std::make_shared<FakeCatalogApi>();
    // No download engine: no finished downloads to merge into title pages.
    reg::Registry registry{{reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
                            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
                            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>())}};
};

// The family member's settled value (bounded wait on the real event loop).
reg::AsyncValue<models::TitleDetail> settledTitle(reg::Registry& registry, qint64 id)
{
    QElapsedTimer t;
    t.start();
    // The first read starts the load. The loop reads again after pumping events, since the value
    // held here is a snapshot that does not update itself; after ten seconds it is returned even
    // if still loading.
    auto value = registry.read(titleDetailProvider(id));
    while (value.isLoading() && t.elapsed() < 10000) {
        ombla::test::waitForEvents(20);
        value = registry.read(titleDetailProvider(id));
    }
    return value;
}

} // namespace

TEST(CatalogEntries, OneRepositoryPerAccountFolder)
{
    Entries e;
    auto primary = e.registry.read(catalogProvider);
    // Compares the returned pointers, so this checks that both reads share one repository, not
    // merely the same folder.
    EXPECT_EQ(primary, e.registry.read(catalogProvider));
    EXPECT_EQ(primary->cacheDir(), QDir(e.dir.path()).filePath("catalog-cache"));

    e.registry.holder(activeAccountKeyProvider).set(QStringLiteral("u7"));
    auto profile = e.registry.read(catalogProvider);
    EXPECT_NE(profile, primary);
    EXPECT_EQ(profile->cacheDir(), QDir(e.dir.path()).filePath("profiles/u7/catalog-cache"));

    // Back without an active account, only the folder is compared: the test does not require the
    // earlier repository object to return.
    e.registry.holder(activeAccountKeyProvider).set(std::nullopt);
    EXPECT_EQ(e.registry.read(catalogProvider)->cacheDir(), primary->cacheDir());
}

TEST(CatalogEntries, OnlineReportsLandInALaterTurn)
{
    // Created before the registry and destroyed after it, so the registry's queued work stays on
    // this clock throughout.
    ScopedVirtualScheduler clock;
    Entries e;
    auto catalog = e.registry.read(catalogProvider);
    int wakes = 0;
    auto sub = e.registry.listen(onlineProvider, [&](auto, bool) { ++wakes; });
    catalog->reportOnline(false);
    catalog->reportOnline(false);
    // Two reports have been made but the flag still reads true, because they are applied in a
    // queued turn. Once that runs, the listener has been woken once, not twice.
    EXPECT_TRUE(e.registry.read(onlineProvider));
    clock->runDue();
    EXPECT_FALSE(e.registry.read(onlineProvider));
    EXPECT_EQ(wakes, 1);
    catalog->reportOnline(true);
    clock->runDue();
    EXPECT_TRUE(e.registry.read(onlineProvider));
}

TEST(CatalogEntries, TitleDetailPassesTheCatalogFailureOn)
{
    Entries e;
    // Answers are taken in order as pairs of body and failure: title 4 gets the object, title 5
    // the 404.
    e.api->titleAnswers = {{Json{{"id", 4}, {"name", "Heat"}}, {}}, {{}, status(404)}};
    EXPECT_EQ(settledTitle(e.registry, 4).requireValue().name().toStdString(), "Heat");
    const auto failed = settledTitle(e.registry, 5);
    // Must stop the test on failure, since rethrowing an empty exception pointer is not allowed.
    ASSERT_TRUE(failed.hasError());
    try {
        std::rethrow_exception(failed.error);
    } catch (const ApiException& failure) {
        EXPECT_EQ(failure.status(), 404);
    }
}
