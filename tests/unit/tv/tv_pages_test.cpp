// The TV library's page loop against a scripted catalog, and the TV
// search page on the virtual clock: one search after the typing pauses,
// only the newest answer shown, the remote's text replacing the query.

#include "account/api_entries.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "services/catalog_entries.h"
#include "state/paths_entries.h"
#include "support/async_test.h"
#include "tv/screens/tv_library_screen.h"
#include "tv/screens/tv_search_screen.h"
#include "tv/tv_input.h"
#include "unit/services/fake_catalog_api.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <map>

#include <gtest/gtest.h>

namespace ombla::test {
namespace tv_pages_cases {

// Ids run from first to first + count - 1. The total is passed apart from count, so a page can
// claim a different total from what it carries.
Json titlesPage(int first, int count, int total)
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(Json{{"id", first + i}, {"name", "Film"}, {"kind", "movie"}});
    return Json{{"items", items}, {"total", total}};
}

// A catalog of `total` films that answers every page as the server would;
// searches answer after a delay chosen per query.
class PagedCatalog final : public FakeCatalogApi
{
public:
    int total = 0;
    // When false, every page reports a total of 0 while still carrying its films.
    bool reportTotal = true;
    std::vector<QString> searches;
    // Keyed by the exact query text. A query without an entry is answered without waiting.
    std::map<QString, qint64> searchDelayMs;
    bool failSearch = false;

    QCoro::Task<Json> titles(TitlesQuery query) override
    {
        titlesCalls.push_back(query);
        // Page numbers start at 1. For page 3 of 60 with 130 films, first is 120 and count is
        // min(60, 130 - 120) = 10, giving the ids 121 to 130. Past the end the difference is
        // negative, and the max turns it into an empty page.
        const int first = int((query.page - 1) * query.pageSize);
        const int count = std::max(0, std::min(int(query.pageSize), total - first));
        co_return titlesPage(first + 1, count, reportTotal ? total : 0);
    }
    QCoro::Task<Json> search(QString q) override
    {
        // Noted before the delay and before a failure, so the list counts the searches asked,
        // whether or not they were answered.
        searches.push_back(q);
        const auto delay = searchDelayMs.find(q);
        if (delay != searchDelayMs.end()) {
            auto waiting = sleep(delay->second);
            co_await std::move(waiting);
        }
        if (failSearch)
            throw status(500);
        // The single result carries the query as its name, so a test can tell which search a shown
        // result belongs to.
        co_return Json{{"items", Json::array({Json{{"id", 7}, {"name", q.toStdString()}}})}};
    }
};

struct PagesKit
{
    // The page objects are built without being handed a registry, so the kit makes its own the
    // current one. A page must be declared after its kit, so that it goes away first.
    PagesKit() { reg::Registry::setCurrent(&registry); }
    // Runs before the members are destroyed, so the current pointer is cleared while the registry
    // still exists.
    ~PagesKit() { reg::Registry::setCurrent(nullptr); }

    // Lets queued work and due timers run, without moving the clock.
    void settle()
    {
        // Several rounds, because an event can make a timer due and a timer can queue another
        // event.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            clock->runDue();
        }
    }
    reg::AsyncValue<QList<models::TitleCard>> library(const char* kind)
    {
        return registry.read(tvLibraryProvider(QString::fromLatin1(kind)));
    }
    reg::AsyncValue<QList<models::TitleCard>> settledLibrary(const char* kind)
    {
        // Held until the function returns, so the entry has a listener during the whole wait. If
        // it is still loading after 200 rounds it is returned that way, and the caller's hasValue
        // check fails.
        auto sub = registry.listen(tvLibraryProvider(QString::fromLatin1(kind)),
                                   [](const auto&, const auto&) {});
        for (int i = 0; i < 200 && library(kind).isLoading(); ++i)
            settle();
        return library(kind);
    }

    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<PagedCatalog> api = std::make_shared<PagedCatalog>();
    // Last member, so it is destroyed before the catalog and the directory it refers to. The
    // engine is a null pointer: these pages run with no download engine.
    reg::Registry registry{{reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
                            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
                            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>())}};
};

TEST(TvLibrary, ReadsPagesUntilTheTotalAnEmptyPageOrFive)
{
    struct Case
    {
        int total;
        bool reportTotal;
        std::vector<qint64> pages;
        int shown;
    };
    // With 400 films the loop stops at the fifth page, so 5 * 60 = 300 are shown and 100 are left
    // out. An empty library still costs one request.
    const Case cases[] = {
        {130, true, {1, 2, 3}, 130}, // 60, 60, 10: the third reaches the total
        {130, false, {1}, 60},       // a total of 0 stops after the first page
        {400, true, {1, 2, 3, 4, 5}, 300},
        {0, true, {1}, 0},
    };
    for (const Case& c : cases) {
        // A fresh kit for each case, so that neither a loaded entry nor an earlier call carries
        // over.
        PagesKit kit;
        kit.api->total = c.total;
        kit.api->reportTotal = c.reportTotal;
        const auto got = kit.settledLibrary("movie");
        ASSERT_TRUE(got.hasValue()) << c.total;
        EXPECT_EQ(got.value->size(), c.shown) << c.total;
        std::vector<qint64> pages;
        for (const auto& q : kit.api->titlesCalls) {
            pages.push_back(q.page);
            EXPECT_EQ(q.pageSize, 60);
            EXPECT_EQ(q.kind.value_or(QString()), "movie");
        }
        EXPECT_EQ(pages, c.pages) << c.total;
    }
}

TEST(TvLibrary, SwitchingBackToAKindAsksNothing)
{
    PagesKit kit;
    kit.api->total = 10;
    TvLibraryState page;
    // The page is made in C++ and not by a QML engine, so the test makes this call itself to start
    // it.
    page.componentComplete();
    for (int i = 0; i < 50 && page.titles().isEmpty(); ++i)
        kit.settle();
    EXPECT_EQ(page.titles().size(), 10);
    page.setKind(QStringLiteral("show"));
    for (int i = 0; i < 50 && kit.library("show").isLoading(); ++i)
        kit.settle();
    EXPECT_EQ(kit.api->titlesCalls.back().kind.value_or(QString()), "show");
    // Counted once the shows have loaded, so any request after this point comes from switching
    // back.
    const size_t asked = kit.api->titlesCalls.size();
    page.setKind(QStringLiteral("movie"));
    EXPECT_EQ(page.titles().size(), 10) << "at once, from the entry already held";
    // A request that was merely queued by the switch would go out here and change the count below.
    kit.settle();
    EXPECT_EQ(kit.api->titlesCalls.size(), asked);

    page.setKind(QStringLiteral("device"));
    EXPECT_EQ(page.message(), "Nothing is downloaded on this device yet.")
        << "the device kind never loads";
}

TEST(TvSearch, OneSearchAfterTheTypingPauses)
{
    PagesKit kit;
    TvSearchState page;
    page.componentComplete();
    kit.settle();
    // The keys fall at 0, 100 and 200 ms, and the loop ends at 300. That is already 300 ms after
    // the A, so the empty list below shows that each key starts the wait afresh. The search is due
    // at 500: 300 + 199 is one short, and the last millisecond sets it off.
    for (const char* k : {"A", "B", "C"}) {
        page.key(QString::fromLatin1(k));
        kit.clock->advance(100);
    }
    EXPECT_TRUE(kit.api->searches.empty());
    kit.clock->advance(199);
    EXPECT_TRUE(kit.api->searches.empty()) << "300 ms after the C, not before";
    kit.clock->advance(1);
    kit.settle();
    // The keys are capitals, while the query that goes out is in lower case.
    EXPECT_EQ(kit.api->searches, std::vector<QString>{"abc"});
    ASSERT_EQ(page.results().size(), 1);
    EXPECT_FALSE(page.busy());

    page.key(QStringLiteral("Clear"));
    page.key(QStringLiteral("Delete"));
    EXPECT_EQ(page.query(), "") << "Delete on an empty query does nothing";
    page.key(QStringLiteral("Space"));
    page.key(QStringLiteral("Space"));
    // A full typing pause goes by, so a search for blanks would have had its chance to start.
    kit.clock->advance(300);
    kit.settle();
    EXPECT_EQ(kit.api->searches.size(), 1u) << "spaces alone ask nothing";
    EXPECT_TRUE(page.results().isEmpty());
    EXPECT_EQ(page.message(), "Start typing to search the library.");
}

TEST(TvSearch, OnlyTheNewestAnswerCountsAndRemoteTextReplaces)
{
    PagesKit kit;
    // The search for "ab" starts at 300 ms and answers at 1300. "dune" arrives at 300, is searched
    // at 600 and answered at once, so the older answer comes last.
    kit.api->searchDelayMs[QStringLiteral("ab")] = 1000;
    TvSearchState page;
    page.componentComplete();
    kit.settle();
    page.key(QStringLiteral("A"));
    page.key(QStringLiteral("B"));
    kit.clock->advance(300);
    kit.settle();
    EXPECT_TRUE(page.busy());
    EXPECT_EQ(page.message(), "Searching…");

    // The remote's text replaces the query while the search for "ab" runs.
    EXPECT_TRUE(kit.registry.holder(tvTextTargetProvider).deliver(QStringLiteral("dune")));
    EXPECT_EQ(page.query(), "dune");
    kit.clock->advance(300);
    kit.settle();
    ASSERT_EQ(page.results().size(), 1);
    EXPECT_EQ(page.results()[0].value<models::TitleCard>().name, "dune");
    // Moves the clock from 600 to 1600 ms, past the late answer at 1300.
    kit.clock->advance(1000);
    kit.settle();
    EXPECT_EQ(page.results()[0].value<models::TitleCard>().name, "dune")
        << "the older answer for ab is dropped";
    EXPECT_FALSE(page.busy());

    // A failed search clears the earlier result and reads like one without matches. The message
    // also shows the query trimmed: " x " becomes “x”.
    kit.api->failSearch = true;
    page.set(QStringLiteral(" x "));
    kit.clock->advance(300);
    kit.settle();
    EXPECT_TRUE(page.results().isEmpty());
    EXPECT_EQ(page.message(), "Nothing matches “x”.");
}

TEST(TvSearch, AClosedPageWithdrawsOnlyItsOwnReceiver)
{
    PagesKit kit;
    auto& target = kit.registry.holder(tvTextTargetProvider);
    auto first = std::make_unique<TvSearchState>();
    first->componentComplete();
    kit.settle();
    TvSearchState second;
    second.componentComplete();
    // The second page has registered by now, so the receiver in place is no longer the first
    // page's. Closing the first must compare owners and leave the newer one alone.
    first.reset();
    kit.settle();
    EXPECT_TRUE(target.deliver(QStringLiteral("up"))) << "the newer page keeps its receiver";
    EXPECT_EQ(second.query(), "up");
}

} // namespace tv_pages_cases
} // namespace ombla::test
