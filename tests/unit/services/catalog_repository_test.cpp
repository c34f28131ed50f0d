/*
 * Tests how the catalog repository chooses between the server, the offline snapshot and saved
 * answers, and what it reports about being online. The tests script a fake server with queued
 * answers, place files straight into a temporary cache folder, then check the result together with
 * the reports and the files left behind. Snapshot refreshes are checked page by page, and searches
 * for their fallback and their finishing order.
 */
#include "core/json_file.h"
#include "core/scheduler.h"
#include "services/catalog_repository.h"
#include "support/async_test.h"
#include "support/wait_until.h"
#include "unit/services/fake_catalog_api.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace ombla;
using namespace ombla::test;
using models::PageSource;

namespace {

struct Repo
{
    QTemporaryDir dir;
    std::shared_ptr<FakeCatalogApi> api = std::make_shared<FakeCatalogApi>();
    // Filled by a callback that captures this object's address, so a Repo must stay where it was
    // created. Declared before the repository, it is also destroyed after it.
    std::vector<bool> reports;
    std::shared_ptr<CatalogRepository> repo = CatalogRepository::create(
        api, dir.filePath("catalog-cache"), [this](bool online) { reports.push_back(online); });

    // Writes the file directly, past the repository, so whatever the repository remembers in
    // memory is left as it was. The memo checks below rely on that.
    void save(const QString& key, const Json& value)
    {
        JsonFile::writeSync(repo->cache().pathFor(key), value, false);
    }
    void waitForWrites()
    {
        QElapsedTimer t;
        t.start();
        // Gives up quietly after ten seconds; a write that did not finish would then show in the
        // caller's comparison of the cache.
        while (repo->cache().pendingWrites() > 0 && t.elapsed() < 10000)
            ombla::test::waitForEvents(20);
    }
};

Json cardObject(qint64 id, const std::string& name)
{
    return Json{{"id", id}, {"kind", "movie"}, {"name", name}};
}

Json page(std::vector<Json> items, std::optional<qint64> total)
{
    Json out{{"items", Json(std::move(items))}};
    // Without a total the field is left out altogether, which is the case the "no total" row
    // needs.
    if (total)
        out["total"] = *total;
    return out;
}

// Ids count up from the given start and the names follow them: cards(201, 2) gives 201 "T201" and
// 202 "T202".
std::vector<Json> cards(qint64 from, int count)
{
    std::vector<Json> out;
    for (int i = 0; i < count; ++i)
        out.push_back(cardObject(from + i, "T" + std::to_string(from + i)));
    return out;
}

} // namespace

// The order under test is server, then offline builder, then saved answer. A missing answer and a
// 5xx status both fall back, but only the missing answer reports offline. A 4xx status fails at
// once even with a saved answer at hand, and the rows for 499 and 500 mark that border.
TEST(CatalogRepository, CacheFrameFallsBackInOrder)
{
    const Json fresh{{"from", "server"}};
    const Json offline{{"from", "snapshot"}};
    const Json saved{{"from", "saved"}};
    // Three situations: no builder is passed, a builder that finds nothing, or a builder that
    // yields an object.
    enum class Off { none, nothing, object };
    const struct
    {
        const char* name;
        Answer fetch;
        Off offline;
        bool hasSaved;
        std::optional<PageSource> source; // none: fails
        // Stays empty both for rows that succeed and for the failure without any answer, where the
        // exception carries no status.
        std::optional<int> failStatus;
        std::vector<bool> reports;
    } cases[] = {
        {"answer is used and saved",
         {fresh, {}},
         Off::object,
         true,
         PageSource::server,
         {},
         {true}},
        {"no answer: the builder first",
         {{}, kNoAnswer},
         Off::object,
         true,
         PageSource::snapshot,
         {},
         {false}},
        {"no answer, builder empty: saved",
         {{}, kNoAnswer},
         Off::nothing,
         true,
         PageSource::saved,
         {},
         {false}},
        {"no answer, no builder: saved",
         {{}, kNoAnswer},
         Off::none,
         true,
         PageSource::saved,
         {},
         {false}},
        {"no answer, nothing kept", {{}, kNoAnswer}, Off::nothing, false, {}, {}, {false}},
        {"503 falls back, flag alone",
         {{}, status(503)},
         Off::object,
         true,
         PageSource::snapshot,
         {},
         {}},
        {"500 to the saved answer", {{}, status(500)}, Off::none, true, PageSource::saved, {}, {}},
        {"503 with nothing kept", {{}, status(503)}, Off::nothing, false, {}, 503, {}},
        {"404 never falls back", {{}, status(404)}, Off::object, true, {}, 404, {}},
        {"401 never falls back", {{}, status(401)}, Off::none, true, {}, 401, {}},
        {"499 never falls back", {{}, status(499)}, Off::none, true, {}, 499, {}},
    };
    for (const auto& c : cases) {
        Repo r;
        const QString key = QStringLiteral("genres");
        if (c.hasSaved)
            r.save(key, saved);
        CatalogRepository::OfflineBuilder builder;
        if (c.offline != Off::none) {
            std::optional<Json> body;
            if (c.offline == Off::object)
                body = offline;
            // Holds its own copy of the body, so the builder does not depend on the local variable
            // of the block that ends here.
            builder = [body]() { return built(body); };
        }
        Answer fetch = c.fetch;
        std::optional<CatalogRepository::Sourced> got;
        std::optional<ApiException> failed;
        try {
            got = test::run(r.repo->_cached(
                key, [fetch]() { return answer(fetch); }, builder));
        } catch (const ApiException& e) {
            failed = e;
        }
        // Checked before success and failure part ways, so the reports are compared for both kinds
        // of row.
        EXPECT_EQ(r.reports, c.reports) << c.name;
        if (!c.source) {
            ASSERT_TRUE(failed) << c.name;
            EXPECT_EQ(failed->status(), c.failStatus) << c.name;
            continue;
        }
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->source, *c.source) << c.name;
        const Json& expected = *c.source == PageSource::server     ? fresh
                               : *c.source == PageSource::snapshot ? offline
                                                                   : saved;
        EXPECT_EQ(*got->body, expected) << c.name;
        // A server answer is saved by a queued write, so the cache can be compared only after that
        // has finished.
        r.waitForWrites();
        // Only a server answer may replace the saved file. After falling back to the snapshot the
        // old saved body must still be there, and with nothing saved beforehand there must be no
        // file.
        EXPECT_EQ(r.repo->readCache(key),
                  c.hasSaved || *c.source == PageSource::server
                      ? std::optional<Json>(*c.source == PageSource::server ? fresh : saved)
                      : std::nullopt)
            << c.name;
    }
}

// Loading ends when the total is reached, when a page yields no usable items, after one page if
// there is no total, or at a page limit. In the last row that limit is 1000 / 200 + 1 = 6 requests
// of 10 cards. Those pages repeat the same ids, yet 60 are saved: duplicates are kept.
TEST(CatalogRepository, RefreshSnapshotStopsWhereItShould)
{
    const struct
    {
        const char* name;
        std::vector<Json> pages;
        std::size_t requests;
        std::size_t saved;
    } cases[] = {
        {"whole catalog",
         {page(cards(1, 200), 450), page(cards(201, 200), 450), page(cards(401, 50), 450)},
         3,
         450},
        {"total larger than served: first empty page",
         {page(cards(1, 200), 1000), page(cards(201, 100), 1000), page({}, 1000)},
         3,
         300},
        {"no total: one page", {page(cards(1, 200), std::nullopt), page(cards(201, 5), 9)}, 1, 200},
        {"pages of no objects", {page({Json("x"), Json(1)}, 5), page({Json("y")}, 5)}, 1, 0},
        {"items not a list", {Json{{"items", "many"}, {"total", 5}}}, 1, 0},
        // Short pages that never reach the total: ceil(1000 / 200) + 1 pages.
        {"short pages forever", std::vector<Json>(20, page(cards(1, 10), 1000)), 6, 60},
    };
    for (const auto& c : cases) {
        Repo r;
        for (const auto& p : c.pages)
            r.api->titlesAnswers.push_back({p, {}});
        // Starts the clock at the millisecond count for the first instant of 2026 in UTC, so the
        // saved_at text can be compared exactly.
        ScopedVirtualScheduler clock(1'767'225'600'000);
        const auto got = test::run(r.repo->refreshSnapshot());
        EXPECT_EQ(r.api->titlesCalls.size(), c.requests) << c.name;
        EXPECT_EQ(std::size_t(got.size()), c.saved) << c.name;
        const auto file = JsonFile::readSync(r.repo->cache().pathFor("library_snapshot"));
        // Even the rows that save no items must leave a snapshot file, with an empty list.
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ((*file)["saved_at"], "2026-01-01T00:00:00.000Z") << c.name;
        EXPECT_EQ((*file)["items"].size(), c.saved) << c.name;
        // One report for the whole refresh, however many pages were requested.
        EXPECT_EQ(r.reports, std::vector<bool>{true}) << c.name;
        for (std::size_t i = 0; i < r.api->titlesCalls.size(); ++i) {
            const auto& call = r.api->titlesCalls[i];
            // Pages are numbered from 1, so the request at index 0 asks for page 1. The fixed sort
            // and the absent filters make the pages consecutive slices of the whole catalog.
            EXPECT_EQ(call.page, qint64(i + 1));
            EXPECT_EQ(call.pageSize, 200);
            EXPECT_EQ(call.sort.toStdString(), "name");
            EXPECT_EQ(call.order.toStdString(), "asc");
            EXPECT_FALSE(call.kind || call.genre || call.q);
        }
    }
}

TEST(CatalogRepository, SnapshotIsReadOnceAndAFailedRefreshChangesNothing)
{
    Repo r;
    EXPECT_EQ(test::run(r.repo->snapshot()), std::nullopt);
    // No memo without a file: a file saved later is found.
    r.save("library_snapshot", Json{{"saved_at", "x"}, {"items", Json(cards(1, 2))}});
    auto first = test::run(r.repo->snapshot());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 2);
    // Read once: the memo stands for the repository's life.
    r.save("library_snapshot", Json{{"saved_at", "x"}, {"items", Json(cards(1, 5))}});
    EXPECT_EQ(test::run(r.repo->snapshot())->size(), 2);

    // The first page arrives with 200 of 300 items and the second gets no answer. The partial
    // result must be thrown away: the memo keeps its 2 items and the file its 5.
    r.api->titlesAnswers = {{page(cards(1, 200), 300), {}}, {{}, kNoAnswer}};
    EXPECT_THROW(test::run(r.repo->refreshSnapshot()), ApiException);
    EXPECT_EQ(test::run(r.repo->snapshot())->size(), 2);
    EXPECT_EQ(r.repo->readCache("library_snapshot").value()["items"].size(), 5u);
    // Even the request without an answer leaves no offline report here, unlike in the fallback
    // test above.
    EXPECT_TRUE(r.reports.empty());

    // A successful refresh replaces the memo.
    r.api->titlesAnswers = {{page(cards(1, 3), 3), {}}};
    test::run(r.repo->refreshSnapshot());
    EXPECT_EQ(test::run(r.repo->snapshot())->size(), 3);
}

// Four searches use up four scripted answers in order. Unlike the cached requests above, a 503 is
// thrown to the caller here instead of falling back, and it adds no report. That leaves true,
// false and true from the other three.
TEST(CatalogRepository, SearchFallsBackOnlyWithoutAnAnswer)
{
    Repo r;
    r.save("title_9", Json{{"id", 9}, {"kind", "movie"}, {"name", "Alien"}});
    r.api->searchAnswers = {{Json{{"items", Json::array({cardObject(1, "Aliens"), 5})}}, {}},
                            {{}, kNoAnswer},
                            {{}, status(503)},
                            {Json{{"items", "x"}}, {}}};
    auto online = test::run(r.repo->search(QStringLiteral("alien")));
    // The bare number 5 in the list is not an object and is skipped, leaving one result.
    ASSERT_EQ(online.size(), 1);
    EXPECT_EQ(online[0].name.toStdString(), "Aliens");
    // Spaces and capitals in the query are ignored when matching offline, so this finds the
    // "Alien" saved as a single title.
    auto offline = test::run(r.repo->search(QStringLiteral(" ALIEN ")));
    ASSERT_EQ(offline.size(), 1);
    EXPECT_EQ(offline[0].id, 9);
    EXPECT_THROW(test::run(r.repo->search(QStringLiteral("alien"))), ApiException);
    // An answer whose items are not a list counts as an answer: the result is empty, nothing falls
    // back, and online is reported.
    EXPECT_TRUE(test::run(r.repo->search(QStringLiteral("alien"))).isEmpty());
    EXPECT_EQ(r.reports, (std::vector<bool>{true, false, true}));
}

namespace {
// The repository and the query are taken by value so that they live in the coroutine while it is
// suspended. The order list is a bare pointer and has to outlive the task.
QCoro::Task<void> searchInto(std::shared_ptr<CatalogRepository> repo, QString q,
                             std::vector<std::string>* order)
{
    auto pending = repo->search(q);
    co_await std::move(pending);
    // Reached only when the search has completed, so the list records the order of finishing, not
    // of starting.
    order->push_back(q.toStdString());
}
} // namespace

TEST(CatalogRepository, OfflineSearchesEndInCallOrder)
{
    Repo r;
    // A large saved answer makes the first search the slowest one.
    r.save("library_snapshot", Json{{"items", Json(cards(1, 5000))}});
    // Declared before the tasks that write to it through a pointer, so it is destroyed after them.
    std::vector<std::string> order;
    std::vector<QCoro::Task<void>> tasks;
    // The queries match fewer and fewer of the names T1 to T5000: 1111 contain "t1", 111 contain
    // "t22", 11 contain "t333" and none contains "x". Later searches have less to collect, so
    // finishing in call order has to be enforced rather than happen by luck.
    for (const char* q : {"t1", "t22", "t333", "x"}) {
        // Queued just before its search starts, so that each of the four finds a missing answer
        // and goes to the offline path.
        r.api->searchAnswers.push_back({{}, kNoAnswer});
        tasks.push_back(searchInto(r.repo, QString::fromLatin1(q), &order));
    }
    QElapsedTimer t;
    t.start();
    // A generous bound: the order is what counts, and a loaded machine is slow.
    while (order.size() < 4 && t.elapsed() < 60000)
        ombla::test::waitForEvents(20);
    EXPECT_EQ(order, (std::vector<std::string>{"t1", "t22", "t333", "x"}));
}
