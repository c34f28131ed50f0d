// The status line of a job, the play-while-downloading rule, the queued
// notice and the lookups of the downloads state.

#include "downloads/download_status.h"
#include "downloads/download_engine.h"
#include "downloads/downloads_state.h"
#include "registry/registry.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

DownloadJob job(DownloadStatus status, qint64 done = 0, qint64 size = 10'000,
                std::optional<QString> code = std::nullopt)
{
    DownloadJob j;
    j.id = QStringLiteral("j");
    j.status = status;
    j.file.size = size;
    j.bytesDone = done;
    j.errorCode = std::move(code);
    return j;
}

TEST(StatusLabel, EveryStatus)
{
    struct Case
    {
        DownloadJob job;
        const char* text;
    };
    const Case cases[] = {
        {job(DownloadStatus::queued), "Queued"},
        // 49.99 % is 49, never rounded up.
        {job(DownloadStatus::downloading, 4'999), "Downloading 49%"},
        {job(DownloadStatus::downloading, 10'000), "Downloading 100%"},
        {job(DownloadStatus::paused, 2'500, 10'000, QStringLiteral("auth")),
         "Paused · sign in again"},
        {job(DownloadStatus::paused, 9'900, 10'000, QStringLiteral("disk_full")),
         "Paused · disk full"},
        {job(DownloadStatus::paused, 2'500, 10'000, QStringLiteral("not_found")), "Paused · 25%"},
        {job(DownloadStatus::paused, 2'500), "Paused · 25%"},
        {job(DownloadStatus::waiting), "Waiting for connection…"},
        {job(DownloadStatus::failed), "Download failed"},
        {job(DownloadStatus::completed, 10'000), "Downloaded"},
        {job(DownloadStatus::canceled), "Canceled"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusLabel(c.job), QString::fromUtf8(c.text)) << c.text;
}

TEST(CanPlayWhileDownloading, NeedsPositionPlusFiveMinutesContiguousAndTheTail)
{
    DownloadJob film = job(DownloadStatus::downloading, 0, 4'000'000'000);
    film.file.durationS = 7200;
    struct Case
    {
        double position;
        bool tail;
        qint64 contiguous;
        bool playable;
    };
    const Case cases[] = {
        // (600 + 300) / 7200 = 12.5 % of 4 GB.
        {600, true, 500'000'000, true},
        {600, true, 499'999'999, false},
        {600, false, 4'000'000'000, false},
        // Past the end needs the whole file.
        {7000, true, 3'999'999'999, false},
        {7000, true, 4'000'000'000, true},
        {0, true, 166'666'667, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canPlayWhileDownloading(film, c.tail, c.contiguous, c.position), c.playable)
            << c.position << " " << c.contiguous;

    DownloadJob noDuration = film;
    noDuration.file.durationS.reset();
    EXPECT_FALSE(canPlayWhileDownloading(noDuration, true, 4'000'000'000));
    DownloadJob noSize = film;
    noSize.file.size = 0;
    EXPECT_FALSE(canPlayWhileDownloading(noSize, true, 4'000'000'000));
    DownloadJob done = noDuration;
    done.status = DownloadStatus::completed;
    EXPECT_TRUE(canPlayWhileDownloading(done, false, 0));
}

TEST(DownloadQueuedMessage, ByTheOnlineFlag)
{
    EXPECT_EQ(downloadQueuedMessage(true, QStringLiteral("Up")), QStringLiteral("Downloading Up"));
    EXPECT_EQ(downloadQueuedMessage(false, QStringLiteral("Up")),
              QStringLiteral("Up will start downloading when you're back online."));
}

DownloadJob ofFile(qint64 fileId, qint64 titleId, DownloadStatus status, qint64 done = 0)
{
    DownloadJob j = job(status, done);
    j.id = QStringLiteral("f%1-%2").arg(fileId).arg(int(status));
    j.file.mediaFileId = fileId;
    j.file.titleId = titleId;
    return j;
}

TEST(DownloadsState, Lookups)
{
    DownloadsState s;
    s.jobs = {ofFile(1, 10, DownloadStatus::failed, 100),
              ofFile(1, 10, DownloadStatus::completed, 10'000),
              ofFile(2, 20, DownloadStatus::paused, 300), ofFile(3, 30, DownloadStatus::canceled)};
    // A completed job wins even when it comes later.
    ASSERT_TRUE(s.forFile(1));
    EXPECT_EQ(s.forFile(1)->status, DownloadStatus::completed);
    EXPECT_EQ(s.forFile(2)->status, DownloadStatus::paused);
    EXPECT_FALSE(s.forFile(9));
    // Paused and failed jobs are listed as active but not counted.
    EXPECT_EQ(s.activeCount(), 0);
    EXPECT_EQ(s.active().size(), 2u);
    EXPECT_EQ(s.completed().size(), 1u);
    EXPECT_EQ(s.usedBytes(), 10'400);
    s.jobs.push_back(ofFile(4, 40, DownloadStatus::waiting));
    EXPECT_EQ(s.activeCount(), 1);
}

TEST(DownloadsState, RevisionsAndTheDownloadedTitlesOfOneCard)
{
    // No engine: the test publishes the lists itself.
    reg::Registry registry({reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>())});
    auto& downloads = registry.holder(downloadsProvider);
    EXPECT_EQ(registry.read(downloadsProvider).revision, 0);

    // A card's view of its own title: counted each time it is told.
    int told = 0;
    auto watching = registry.listen(titleDownloadedProvider(10),
                                    [&](const std::optional<bool>&, bool) { ++told; });
    EXPECT_FALSE(registry.read(titleDownloadedProvider(10)));

    // Progress of another title's download, many ticks: the card hears nothing.
    for (int tick = 1; tick <= 5; ++tick) {
        downloads.setJobs({ofFile(2, 20, DownloadStatus::downloading, tick * 100)});
        registry.flush();
    }
    EXPECT_EQ(registry.read(downloadsProvider).revision, 5);
    EXPECT_EQ(told, 0);

    // Another title finishing changes the set, not this title's membership.
    downloads.setJobs({ofFile(2, 20, DownloadStatus::completed, 10'000)});
    registry.flush();
    EXPECT_TRUE(registry.read(downloadedTitleIdsProvider).contains(20));
    EXPECT_EQ(told, 0);

    // One of two episodes of the show finishing makes it downloaded.
    downloads.setJobs({ofFile(2, 20, DownloadStatus::completed, 10'000),
                       ofFile(5, 10, DownloadStatus::completed, 10'000),
                       ofFile(6, 10, DownloadStatus::downloading, 10)});
    registry.flush();
    EXPECT_TRUE(registry.read(titleDownloadedProvider(10)));
    EXPECT_EQ(told, 1);

    // Losing its last finished file, and only that, tells it again.
    downloads.setJobs({ofFile(2, 20, DownloadStatus::completed, 10'000),
                       ofFile(6, 10, DownloadStatus::downloading, 20)});
    registry.flush();
    EXPECT_FALSE(registry.read(titleDownloadedProvider(10)));
    EXPECT_EQ(told, 2);
}

} // namespace
} // namespace ombla
