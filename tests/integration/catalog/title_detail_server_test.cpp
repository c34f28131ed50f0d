// A title page with a finished download against the real test server:
// merged into the server's page, built from the download when the server
// answers 404 (the title is gone from it) or cannot be reached (merely
// offline), and the failure itself without a download.

#include "account/api_entries.h"
#include "downloads/download_engine.h"
#include "downloads/downloads_state.h"
#include "integration/api/server_client_kit.h"
#include "services/catalog_entries.h"
#include "state/paths_entries.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

struct Rig
{
    // Held by pointer so that a test can stop the server with reset() while the rest of the rig
    // lives on. It stands before kit because members are built in declaration order and kit is
    // made from *server.
    std::unique_ptr<TestServer> server = std::make_unique<TestServer>();
    ServerClientKit kit{*server};
    QTemporaryDir dir;
    std::unique_ptr<reg::Registry> registry;

    // The registry gets a real HTTP api over the kit's client, but a null engine, so no transfer
    // can run here and the download list holds only what downloaded() puts there.
    Rig()
    {
        auto api = std::make_shared<HttpOmblaApi>(kit.client);
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>())});
    }
    // The registry has to go before the folder, the client and the server that its providers work
    // with. Being declared last, it would also be destroyed first without this line, so keep both
    // in step when adding members.
    ~Rig() { registry.reset(); }

    // A finished download of a file of title 1 that its page does not list.
    void downloaded()
    {
        DownloadJob job;
        job.status = DownloadStatus::completed;
        // The id differs from 11, the file the server lists for title 1, so a merged page shows
        // two ids and a local one shows only 991.
        job.file.mediaFileId = 991;
        job.file.titleId = 1;
        job.file.kind = QStringLiteral("movie");
        // The suffix sets this name apart from the server's "Alpha Film", which lets a test tell
        // from the name alone which source built the page.
        job.file.titleName = QStringLiteral("Alpha Film (kept)");
        job.file.fileName = QStringLiteral("Alpha.mkv");
        job.file.qualityLabel = QStringLiteral("720p");
        registry->holder(downloadsProvider).setJobs({job});
    }

    // Reads the provider again and again until it leaves the loading state, since each read gives
    // only the state of that moment. The wait in between runs the event loop, without which no
    // network answer would arrive. After 10 seconds it returns whatever state there is, so callers
    // assert on the result before using it.
    reg::AsyncValue<models::TitleDetail> page()
    {
        QElapsedTimer t;
        t.start();
        auto value = registry->read(titleDetailProvider(1));
        while (value.isLoading() && t.elapsed() < 10'000) {
            ombla::test::waitForEvents(20);
            value = registry->read(titleDetailProvider(1));
        }
        return value;
    }
};

std::vector<qint64> fileIds(const models::TitleDetail& d)
{
    std::vector<qint64> out;
    for (const auto& f : d.files)
        out.push_back(f.id);
    return out;
}

TEST(TitleDetailServer, ServerPageGainsTheDownloadedFile)
{
    Rig rig;
    rig.downloaded();
    const auto page = rig.page();
    ASSERT_TRUE(page.hasValue()) << page.errorText().toStdString();
    EXPECT_EQ(page.value->name(), QStringLiteral("Alpha Film"))
        << "the server's page, not the copy";
    // The order counts: the server's own file comes first and the downloaded one is added after
    // it.
    EXPECT_EQ(fileIds(*page.value), (std::vector<qint64>{11, 991}));
    EXPECT_FALSE(page.value->card.unavailableOnServer());
}

TEST(TitleDetailServer, NotFoundGivesTheLocalPageMarkedUnavailable)
{
    Rig rig;
    rig.downloaded();
    // The rule is sticky so that a repeated request for the page meets the same 404 and not the
    // server's normal answer.
    rig.server->next(Json{{"path", "/api/titles/1"},
                          {"sticky", true},
                          {"status", 404},
                          {"body", {{"error", "not_found"}, {"message", "gone"}}}});
    const auto page = rig.page();
    ASSERT_TRUE(page.hasValue()) << page.errorText().toStdString();
    EXPECT_EQ(page.value->name(), QStringLiteral("Alpha Film (kept)"));
    EXPECT_EQ(fileIds(*page.value), (std::vector<qint64>{991}));
    EXPECT_TRUE(page.value->card.unavailableOnServer());
}

TEST(TitleDetailServer, StoppedServerGivesTheLocalPageNotMarked)
{
    Rig rig;
    rig.downloaded();
    // Stopped before the first page() call, so the request gets no answer at all. That says
    // nothing about whether the title still exists, which is why the page must not be marked
    // unavailable.
    rig.server.reset();
    const auto page = rig.page();
    ASSERT_TRUE(page.hasValue()) << page.errorText().toStdString();
    EXPECT_EQ(page.value->name(), QStringLiteral("Alpha Film (kept)"));
    EXPECT_EQ(fileIds(*page.value), (std::vector<qint64>{991}));
    EXPECT_FALSE(page.value->card.unavailableOnServer());
}

TEST(TitleDetailServer, WithoutADownloadTheFailureStands)
{
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "404");
        // A new rig for each pass keeps the sticky 404 and the stopped server apart. downloaded()
        // is not called, so there is nothing to build a local page from.
        Rig rig;
        if (stopped) {
            rig.server.reset();
        } else {
            rig.server->next(Json{{"path", "/api/titles/1"},
                                  {"sticky", true},
                                  {"status", 404},
                                  {"body", {{"error", "not_found"}, {"message", "gone"}}}});
        }
        const auto page = rig.page();
        ASSERT_TRUE(page.hasError());
        try {
            // The page holds its error as an exception_ptr, and rethrowing is the way to reach its
            // type. An exception of another type is not caught here and fails the test.
            std::rethrow_exception(page.error);
        } catch (const ApiException& e) {
            // A status exists only if the server answered: 404 in the first pass, none in the
            // second.
            EXPECT_EQ(e.status(), stopped ? std::nullopt : std::optional<int>(404));
        }
    }
}

} // namespace
} // namespace ombla::test
