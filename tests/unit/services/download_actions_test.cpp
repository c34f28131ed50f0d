// The download commands: what a job keeps of its file, which episode a file
// is, and which episodes of a season a season download queues.

#include "services/download_actions_entry.h"

#include "downloads/download_engine.h"
#include "unit/downloads/engine_fixture.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

models::MediaFile mediaFile(qint64 id, std::optional<qint64> episodeId = std::nullopt)
{
    models::MediaFile f;
    f.id = id;
    f.titleId = 7;
    f.episodeId = episodeId;
    f.fileName = QStringLiteral("file%1.mkv").arg(id);
    f.size = 1000;
    return f;
}

models::Episode episode(qint64 id, qint64 number, std::optional<models::MediaFile> file)
{
    models::Episode e;
    e.id = id;
    e.seasonNumber = 1;
    e.episodeNumber = number;
    e.name = QStringLiteral("Episode %1").arg(number);
    e.still = QStringLiteral("/still%1.jpg").arg(number);
    e.file = std::move(file);
    return e;
}

// A show of one season: episodes 1..4 with files 101..104, episode 5
// without a file.
models::TitleDetail show()
{
    models::TitleDetail d;
    d.card.id = 7;
    d.card.kind = QStringLiteral("show");
    d.card.name = QStringLiteral("Show");
    d.card.year = 2020;
    d.card.poster = QStringLiteral("/p.jpg");
    models::Season s;
    s.seasonNumber = 1;
    for (qint64 n = 1; n <= 4; ++n)
        s.episodes.push_back(episode(10 + n, n, mediaFile(100 + n, 10 + n)));
    s.episodes.push_back(episode(15, 5, std::nullopt));
    d.seasons.push_back(s);
    return d;
}

struct Actions : EngineFixture
{
    std::unique_ptr<reg::Registry> registry;
    std::shared_ptr<DownloadActions> actions;

    Actions()
    {
        make();
        std::shared_ptr<DownloadEngine> shared(engine.get(), [](DownloadEngine*) {});
        registry = std::make_unique<reg::Registry>(
            std::vector<reg::Override>{reg::overrideValue(engineProvider, shared)});
        actions = registry->read(downloadActionsProvider);
    }
    DownloadStatus statusOf(qint64 fileId) { return engine->jobForMediaFile(fileId)->status; }
};

TEST(DownloadActions, SnapshotTakesThePassedEpisodeOrTheOneOfTheFile)
{
    const models::TitleDetail d = show();
    // Found by the file's id, and by the episode id alone.
    FileSnapshot s = snapshotFor(d, mediaFile(103));
    EXPECT_EQ(s.episodeNumber, 3);
    EXPECT_EQ(s.still, QStringLiteral("/still3.jpg"));
    EXPECT_EQ(s.episodeId, 13);
    EXPECT_EQ(snapshotFor(d, mediaFile(999, 12)).episodeNumber, 2);
    // A file the page does not list keeps its own episode id and no episode.
    s = snapshotFor(d, mediaFile(998, 77));
    EXPECT_FALSE(s.episodeNumber);
    EXPECT_EQ(s.episodeId, 77);
    EXPECT_EQ(s.titleName, QStringLiteral("Show"));
    EXPECT_EQ(s.year, 2020);
    EXPECT_EQ(s.kind, QStringLiteral("show"));
    // A passed episode wins over the one the file would find.
    s = snapshotFor(d, mediaFile(103), d.seasons[0].episodes[0]);
    EXPECT_EQ(s.episodeNumber, 1);
    EXPECT_EQ(s.episodeId, 11);
    EXPECT_EQ(s.mediaFileId, 103);
}

TEST(DownloadActions, DownloadOfAPausedFileResumesItsJob)
{
    Actions a;
    const models::TitleDetail d = show();
    const DownloadJob first = a.actions->download(d, mediaFile(101));
    a.engine->pause(first.id);
    const DownloadJob again = a.actions->download(d, mediaFile(101));
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(a.engine->jobs().size(), 1u);
    EXPECT_NE(a.statusOf(101), DownloadStatus::paused);
}

TEST(DownloadActions, SeasonQueuesOnlyFilesWithoutAJobOrWithAFailedOne)
{
    Actions a;
    const models::TitleDetail d = show();
    const models::Season& season = d.seasons[0];

    EXPECT_EQ(a.actions->downloadSeason(d, season), 4); // episode 5 has no file
    EXPECT_EQ(a.engine->jobs().size(), 4u);
    EXPECT_EQ(a.actions->downloadSeason(d, season), 0);

    // Completed, paused and failed jobs among them: only the failed one
    // counts, and it is resumed rather than doubled.
    for (qint64 id : {101, 102, 103})
        a.loop->finish(a.engine->jobForMediaFile(id)->id, DownloadStatus::completed);
    a.clock->advance(1);
    a.engine->pause(a.engine->jobForMediaFile(104)->id);
    EXPECT_EQ(a.actions->downloadSeason(d, season), 0);

    a.engine->resume(a.engine->jobForMediaFile(104)->id);
    a.clock->advance(1000);
    ASSERT_EQ(a.statusOf(104), DownloadStatus::downloading);
    a.loop->finish(a.engine->jobForMediaFile(104)->id, DownloadStatus::failed,
                   QStringLiteral("gone"));
    a.clock->advance(1);
    ASSERT_EQ(a.statusOf(104), DownloadStatus::failed);
    EXPECT_EQ(a.actions->downloadSeason(d, season), 1);
    EXPECT_EQ(a.engine->jobs().size(), 4u);
    EXPECT_NE(a.statusOf(104), DownloadStatus::failed);
    // The episode passed in names the job's episode.
    EXPECT_EQ(a.engine->jobForMediaFile(104)->file.episodeNumber, 4);
}

} // namespace
} // namespace ombla::test
