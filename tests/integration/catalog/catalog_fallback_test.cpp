// The catalog's order of sources against the real test server: what each
// server behaviour, with or without an offline snapshot and a saved answer,
// gives the four kinds of cached request, and what it does to the online
// flag.

#include "account/api_entries.h"
#include "core/json_file.h"
#include "integration/api/server_client_kit.h"
#include "services/catalog_entries.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace ombla::test {
namespace {

// Four catalog requests are each run against five server behaviours, with and without a snapshot
// file and a saved file: 4 x 5 x 2 x 2 = 80 cases. For each case rule() sets up the server, the
// files are written into a fresh folder, and perform() turns the answer or failure into a Result.
// The test works out the expected source from the order in fallbacks() and compares it, then
// checks the online flag. One server is shared by all cases and has to be reset before each; the
// folder, client and registry are new every time.
enum class Server { ok, dropped, unavailable, notFound, unauthorized };
// Each value needs a row in fallbacks(), a branch in perform() and a name for the labels.
enum class Op { titles, title, genres, home };

const char* name(Server s)
{
    switch (s) {
    case Server::ok:
        return "200";
    case Server::dropped:
        return "dropped";
    case Server::unavailable:
        return "503";
    case Server::notFound:
        return "404";
    case Server::unauthorized:
        return "401";
    }
    // Reached only by a value outside the enum, since each listed one returns above.
    return "?";
}

const char* name(Op op)
{
    switch (op) {
    case Op::titles:
        return "titles";
    case Op::title:
        return "title";
    case Op::genres:
        return "genres";
    case Op::home:
        return "home";
    }
    return "?";
}

// The sources each request falls back to, in order, after the server.
struct Fallback
{
    Op op;
    const char* path;
    // Names the cache file the test writes, so it has to equal the key the catalog builds for the
    // same request, or the saved answer is not found.
    QString key;
    std::vector<const char*> order; // "snapshot", "saved"
    Json saved;
};

// The id is repeated in the key "home_c12" and in the query "circle=12" checked at the end; all
// three change together.
models::GroupScope circle12()
{
    models::GroupScope s;
    s.circleId = 12;
    return s;
}

// Id 1 is the title perform() asks for, and the name marks an answer as coming from the saved
// file. The same card serves as a list item, a whole title page and a home hero.
Json savedCard()
{
    return Json{{"id", 1}, {"kind", "movie"}, {"name", "Saved One"}};
}

const std::vector<Fallback>& fallbacks()
{
    static const std::vector<Fallback> table = {
        {Op::titles,
         "/api/titles",
         "titles_all__added_desc_1_60",
         {"snapshot", "saved"},
         Json{{"items", Json::array({savedCard()})}, {"total", 1}, {"page", 1}, {"page_size", 60}}},
        // The saved title page comes before the snapshot's card.
        {Op::title, "/api/titles/1", "title_1", {"saved", "snapshot"}, savedCard()},
        {Op::genres,
         "/api/genres",
         "genres",
         {"saved"},
         Json{{"genres", Json::array({Json{{"name", "Saved One"}}})}}},
        {Op::home, "/api/home", "home_c12", {"saved"}, Json{{"hero", Json::array({savedCard()})}}},
    };
    return table;
}

Json rule(const char* path, Server s)
{
    // Sticky keeps the rule in force after its first use, so a repeated request in the same case
    // meets the same behaviour.
    Json r{{"path", path}, {"sticky", true}};
    switch (s) {
    case Server::ok:
        // A null value tells the caller to add no rule, which leaves the server's ordinary answer
        // in place.
        return Json();
    case Server::dropped:
        // The connection closes before a single byte is sent, so the client gets no status at all;
        // the test expects a failure without one.
        r["close_after_bytes"] = 0;
        break;
    case Server::unavailable:
        r["status"] = 503;
        break;
    case Server::notFound:
        r["status"] = 404;
        break;
    case Server::unauthorized:
        r["status"] = 401;
        break;
    }
    if (r.contains("status"))
        r["body"] = Json{{"error", "x"}, {"message", "no"}};
    return r;
}

// What one request gave: the first item's name ("Saved One", "Snap One" or
// a server title), the page's source, or the failure's status.
struct Result
{
    std::optional<std::string> first;
    // Set only for titles, the one request here whose result names its source.
    std::optional<models::PageSource> source;
    std::optional<ApiException> failure;
};

// A failed run() throws before first or source is assigned, so a Result with a failure has both
// empty. Exceptions other than ApiException pass through to the test.
Result perform(CatalogRepository& catalog, Op op)
{
    Result out;
    try {
        switch (op) {
        case Op::titles: {
            auto page = run(catalog.titles());
            out.source = page.source;
            if (!page.items.isEmpty())
                out.first = page.items[0].name.toStdString();
            break;
        }
        case Op::title:
            out.first = run(catalog.title(1)).name().toStdString();
            break;
        case Op::genres: {
            auto genres = run(catalog.genres());
            if (!genres.isEmpty())
                out.first = genres[0].name.toStdString();
            break;
        }
        case Op::home: {
            auto home = run(catalog.home(circle12()));
            if (!home.hero.isEmpty())
                out.first = home.hero[0].name().toStdString();
            break;
        }
        }
    } catch (const ApiException& e) {
        out.failure = e;
    }
    return out;
}

// Saved answers are written after the call returns; the folder must not
// go before they are.
void settleWrites(const CatalogRepository& catalog)
{
    QElapsedTimer t;
    t.start();
    // Events run between looks at the counter. The wait ends at zero pending writes or after 10
    // seconds, whichever comes first.
    while (catalog.cache().pendingWrites() > 0 && t.elapsed() < 10000)
        ombla::test::waitForEvents(20);
}

TEST(CatalogFallback, OrderOfSourcesAndTheOnlineFlag)
{
    TestServer server;
    for (const Fallback& f : fallbacks()) {
        for (Server behaviour : {Server::ok, Server::dropped, Server::unavailable, Server::notFound,
                                 Server::unauthorized}) {
            for (bool snapshot : {false, true}) {
                for (bool saved : {false, true}) {
                    const std::string label = std::string(name(f.op)) + " " + name(behaviour) +
                                              (snapshot ? " +snapshot" : "") +
                                              (saved ? " +saved" : "");
                    // Clears the sticky rule of the case before, which would otherwise still
                    // answer on the same path.
                    server.reset();
                    const Json r = rule(f.path, behaviour);
                    if (!r.is_null())
                        server.next(r);

                    QTemporaryDir dir;
                    ServerClientKit kit(server);
                    auto api = std::make_shared<HttpOmblaApi>(kit.client);
                    reg::Registry registry(
                        {reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
                         reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api))});
                    // Read before the files are written, because the catalog's own cache says
                    // where they belong.
                    auto catalog = registry.read(catalogProvider);
                    if (snapshot) {
                        // Same id as the saved card but another name, so the result shows which of
                        // the two files answered.
                        JsonFile::writeSync(
                            catalog->cache().pathFor("library_snapshot"),
                            Json{{"saved_at", "2026-01-01T00:00:00.000Z"},
                                 {"items",
                                  Json::array(
                                      {Json{{"id", 1}, {"kind", "movie"}, {"name", "Snap One"}}})}},
                            false);
                    }
                    if (saved)
                        JsonFile::writeSync(catalog->cache().pathFor(f.key), f.saved, false);
                    // Start from the value a change would leave, so a change shows.
                    const bool before = behaviour != Server::ok;
                    registry.holder(onlineProvider).set(before);
                    drainEvents();

                    const Result got = perform(*catalog, f.op);
                    // Lets events queued by the request run before the online flag is read below.
                    drainEvents();

                    // The expected source: the server, else the first
                    // fallback present, else the failure.
                    std::optional<std::string> expected;
                    std::optional<models::PageSource> source;
                    if (behaviour == Server::ok) {
                        source = models::PageSource::server;
                    } else if (behaviour == Server::dropped || behaviour == Server::unavailable) {
                        // With both files and a 503, titles expects "Snap One" but title expects
                        // "Saved One", as their orders differ. Genres with only a snapshot finds
                        // nothing and expects the 503 itself. A 404 or 401 never gets here: those
                        // are expected as failures even when both files exist.
                        for (const char* s : f.order) {
                            // Converted to std::string because comparing two const char* would
                            // compare addresses, not text.
                            if (std::string(s) == "snapshot" && snapshot) {
                                expected = "Snap One";
                                source = models::PageSource::snapshot;
                                break;
                            }
                            if (std::string(s) == "saved" && saved) {
                                expected = "Saved One";
                                source = models::PageSource::saved;
                                break;
                            }
                        }
                    }
                    if (behaviour == Server::ok) {
                        // The streamed text is evaluated only when the assertion fails, which is
                        // when failure holds a value to dereference.
                        ASSERT_FALSE(got.failure) << label << got.failure->toString().toStdString();
                        ASSERT_TRUE(got.first) << label;
                        EXPECT_NE(*got.first, "Saved One") << label;
                        EXPECT_NE(*got.first, "Snap One") << label;
                    } else if (expected) {
                        ASSERT_FALSE(got.failure) << label << got.failure->toString().toStdString();
                        EXPECT_EQ(got.first, expected) << label;
                    } else {
                        ASSERT_TRUE(got.failure) << label;
                        // Without any fallback the caller sees the server's own status, or none
                        // when the connection was dropped.
                        const std::optional<int> status =
                            behaviour == Server::dropped       ? std::nullopt
                            : behaviour == Server::unavailable ? std::optional<int>(503)
                            : behaviour == Server::notFound    ? std::optional<int>(404)
                                                               : std::optional<int>(401);
                        EXPECT_EQ(got.failure->status(), status) << label;
                    }
                    if (f.op == Op::titles && !got.failure) {
                        EXPECT_EQ(got.source, source) << label;
                    }
                    // True after an answer, false only when nothing answered.
                    const bool after = behaviour == Server::ok        ? true
                                       : behaviour == Server::dropped ? false
                                                                      : before;
                    EXPECT_EQ(registry.read(onlineProvider), after) << label;
                    settleWrites(*catalog);
                }
            }
        }
    }
    // The scoped home page asks for its circle.
    server.reset();
    QTemporaryDir dir;
    ServerClientKit kit(server);
    auto catalog =
        CatalogRepository::create(std::make_shared<HttpOmblaApi>(kit.client), dir.path(), nullptr);
    run(catalog->home(circle12()));
    // The reset above emptied the request log, so the first entry is this call's.
    EXPECT_EQ(server.requests("/api/home")[0]["query"], "circle=12");
    settleWrites(*catalog);
}

} // namespace
} // namespace ombla::test
