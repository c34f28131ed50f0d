// Adopting finished files found on disk and deleting finished downloads
// with everything beside them, the download root kept.

#include "core/json_file.h"
#include "downloads/download_names.h"
#include "unit/downloads/engine_fixture.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using S = DownloadStatus;

// The parent folders are made first because opening a QFile for writing doesn't create them. A
// failed ASSERT_TRUE returns only from this helper: the test is marked failed, but its body
// carries on.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

TEST(DownloadLibrary, AdoptsOnlyUnknownFilesAtUnknownPaths)
{
    EngineFixture f;
    auto& e = f.make(1);
    // This job claims media file 1 and one destination path, and the first two rows each collide
    // with one of the two. Events are counted only after it is queued, so its own don't blur the
    // "no event" check below.
    const DownloadJob queued = e.enqueue(EngineFixture::film(1, "Up"));
    const int before = int(f.events.size());
    struct Row
    {
        const char* name;
        qint64 media;
        QString path;
        bool adopted;
    } rows[] = {
        {"a file of a queued job", 1, f.root() + "/Elsewhere/Up.mkv", false},
        {"the path of another job", 2, queued.destPath, false},
        {"a new file at a new path", 3, f.root() + "/Movies/Cars/Cars.mkv", true},
    };
    const UtcTime at = UtcTime(std::chrono::seconds(1'700'000'000));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FileSnapshot file = EngineFixture::film(r.media, "Cars");
        file.size = 4321;
        const auto job = e.adoptCompleted(file, r.path, at);
        EXPECT_EQ(bool(job), r.adopted);
        if (!job)
            continue;
        EXPECT_EQ(job->status, S::completed);
        // The size set on the snapshot, 4321, has to come back as the finished byte count; the
        // test itself writes no file at the row's path.
        EXPECT_EQ(job->bytesDone, 4321);
        EXPECT_EQ(job->completedAt, at);
        EXPECT_EQ(job->createdAt, at);
        EXPECT_EQ(job->retries, 0);
        EXPECT_FALSE(job->progressive);
        EXPECT_EQ(e.jobs().back().id, job->id) << "last in the queue";
    }
    EXPECT_EQ(e.jobs().size(), 2u);
    EXPECT_EQ(int(f.events.size()), before) << "no event";
    // The single start belongs to the job queued at the top, so a count of 1 shows that the
    // adopted one was never handed to the loop.
    EXPECT_EQ(f.loop->started.size(), 1u) << "nothing runs";
    // The clock isn't moved before this read, so the adopted job must already be in the saved
    // list, next to the queued one.
    const auto saved = JsonFile::readSync(f.listFile());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["jobs"].size(), 2u);
}

TEST(DownloadLibrary, DeletingRemovesTheSideFilesAndEmptyFoldersButNeverTheRoot)
{
    struct Row
    {
        const char* name;
        QString relative; // under the root
        bool videoThere;
        bool sibling; // another file stays in the title's folder
        std::vector<QString> gone, kept;
    };
    // The entries of gone and kept are relative to the download root, and "" stands for the root
    // itself. In the first row three nested folders become empty, so checking that "TV Shows" is
    // gone covers the whole chain.
    const std::vector<Row> rows = {
        {"the only episode of a show",
         "TV Shows/Show/Season 1/Show S01E01.mkv",
         true,
         false,
         {"TV Shows"},
         {""}},
        {"a film beside another", "Movies/Up/Up.mkv", true, true, {}, {"Movies/Up"}},
        {"a video removed by hand", "Movies/Cars/Cars.mkv", false, false, {"Movies"}, {""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EngineFixture f;
        auto& e = f.make(1);
        const QString video = f.root() + "/" + r.relative;
        FileSnapshot file = EngineFixture::film(7, "Any");
        SubtitleSnapshot sub;
        sub.id = 1;
        sub.language = QStringLiteral("eng");
        file.subtitles = {sub};
        const QString meta = metaPathFor(video, f.rules);
        const QString subtitle = subtitlePathFor(video, sub, f.rules);
        if (r.videoThere)
            touch(video);
        touch(meta);
        touch(subtitle);
        // Other.mkv isn't part of the job, so "Movies/Up" still holds something after the deletion
        // and has to stay.
        if (r.sibling)
            touch(QFileInfo(video).absolutePath() + "/Other.mkv");
        const auto job = e.adoptCompleted(file, video);
        ASSERT_TRUE(job);
        // The lambda captures nothing and takes its values as parameters. Parameters are copied
        // into the coroutine frame, while captures would die with the temporary lambda at the end
        // of this statement, before a suspended coroutine resumes.
        Pending<bool> done([](HttpDownloadEngine* en, QString id) -> QCoro::Task<bool> {
            auto d = en->deleteCompleted(id);
            co_await std::move(d);
            co_return true;
        }(&e, job->id));
        // Deletion may be waiting on the fixture's clock, so time is moved on before the result is
        // read. The assertion stops the test there, because the disk checks mean nothing until the
        // coroutine has ended.
        f.clock->advance(2000);
        ASSERT_TRUE(done.done);
        EXPECT_FALSE(e.jobById(job->id));
        for (const QString& p : {video, meta, subtitle})
            EXPECT_FALSE(QFile::exists(p)) << p.toStdString();
        for (const QString& g : r.gone)
            EXPECT_FALSE(QFileInfo::exists(f.root() + "/" + g)) << g.toStdString();
        for (const QString& k : r.kept)
            EXPECT_TRUE(QFileInfo::exists(f.root() + "/" + k)) << k.toStdString();
    }
}

// The job is still queued, so the call has to finish without an error and leave it in the list.
// Work that is already due is enough here; the clock isn't advanced.
TEST(DownloadLibrary, DeletingAJobThatIsNotCompletedDoesNothing)
{
    EngineFixture f;
    auto& e = f.make(1);
    const DownloadJob job = e.enqueue(EngineFixture::film(1, "Up"));
    Pending<bool> done([](HttpDownloadEngine* en, QString id) -> QCoro::Task<bool> {
        auto d = en->deleteCompleted(id);
        co_await std::move(d);
        co_return true;
    }(&e, job.id));
    f.clock->runDue();
    EXPECT_TRUE(done.done);
    EXPECT_TRUE(e.jobById(job.id));
}

} // namespace
} // namespace ombla::test
