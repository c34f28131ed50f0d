// The run loop around the transfer: when it waits, what a pause or cancel
// does to a waiting or finishing run, and what a stop leaves on disk.

#include "downloads/download_failures.h"
#include "integration/downloads/transfer_rig.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using S = DownloadStatus;

// The real files, with a record of the writes that came after the partial
// file was deleted (there must be none).
class WatchedFiles final : public ForwardingFiles
{
public:
    // Called before each delete is tried, refused ones included, so it sees the state of the
    // engine at that moment.
    std::function<void(const QString&)> onRemove;
    bool partGone = false;
    int writesAfterDelete = 0;
    // Deletes of the partial file refused before one succeeds.
    int refuse = 0;

    void writeAt(Handle h, qint64 o, const char* d, qint64 n) override
    {
        // Adds 1 when the partial file has been deleted and 0 otherwise; the write itself still
        // goes through.
        writesAfterDelete += partGone;
        real->writeAt(h, o, d, n);
    }
    bool remove(const QString& p) override
    {
        if (onRemove)
            onRemove(p);
        // A refusal returns false and leaves the disk alone. With refuse at 2, the first two
        // deletes of the partial file fail and the third goes through, while other files are not
        // held up.
        if (refuse > 0 && p.endsWith(QLatin1String(".omblapart"))) {
            --refuse;
            return false;
        }
        // Set before the real delete, so a write that arrives from here on is counted. It is not
        // cleared again, so one instance serves one download.
        if (p.endsWith(QLatin1String(".omblapart")))
            partGone = true;
        return real->remove(p);
    }
};

// At 4 MiB per second a transfer lasts long enough for a test to step in halfway; sticky makes the
// limit hold for every chunk's request and not just the first.
Json slowly(const SyntheticFile& f)
{
    return Json{{"path", DownloadWorld::pathOf(f).toStdString()},
                {"rate_bps", 4 * 1048576},
                {"sticky", true}};
}

TEST(DownloadRunLoop, AFinishedChunkSetsTheBackOffBackToTheFirstDelay)
{
    DownloadWorld world;
    const std::string path = DownloadWorld::pathOf(kFileB).toStdString();
    // Fails the first attempt, which asks for back-off 0. The ignored range then forces a second
    // retry after a chunk was finished; had the count not gone back, the back-off would have been
    // asked again and the list would hold more than the one 0.
    world.server->next(Json{{"path", path}, {"method", "HEAD"}, {"status", 500}});
    // Chunk 5 is taken only once a worker has finished a chunk.
    world.server->next(
        Json{{"path", path}, {"range_start", 5 * kRigChunk}, {"ignore_range", true}});
    TransferRig rig(world);
    std::vector<int> asked;
    rig.backoff = [&asked](int attempt, std::function<double()>) {
        asked.push_back(attempt);
        return std::chrono::milliseconds(10);
    };
    auto& e = rig.make();
    const DownloadJob job = e.enqueue(rig.snapshot(kFileB));
    ASSERT_TRUE(rig.waitFor(job.id, S::completed));
    EXPECT_EQ(asked, std::vector<int>{0})
        << "the restart after a finished chunk is the first in a row: no wait";
    // Both retries count, the one after the failed HEAD and the restart that came without a wait.
    EXPECT_EQ(rig.job(job.id).retries, 2);
}

TEST(DownloadRunLoop, APauseDuringAWaitEndsItWithoutARetry)
{
    DownloadWorld world;
    world.server->next(Json{{"path", DownloadWorld::pathOf(kFileB).toStdString()},
                            {"method", "HEAD"},
                            {"status", 503},
                            {"sticky", true}});
    TransferRig rig(world);
    // Far longer than the limits of this test, so the run can end in time just because of the
    // pause.
    rig.backoff = [](int, std::function<double()>) { return std::chrono::milliseconds(600'000); };
    auto& e = rig.make();
    const DownloadJob job = e.enqueue(rig.snapshot(kFileB));
    ASSERT_TRUE(rig.waitFor(job.id, S::waiting));
    EXPECT_EQ(rig.job(job.id).lastError, sentence::kServerProblem);
    e.pause(job.id);
    ASSERT_TRUE(waitUntil([&]() { return !e.runFor(job.id); }, 5000))
        << "the ten-minute wait ends with the pause";
    EXPECT_EQ(rig.count(QStringLiteral("download_retry")), 1);
    EXPECT_EQ(rig.names().back(), QStringLiteral("download_paused"));
    EXPECT_EQ(rig.job(job.id).status, S::paused);
}

TEST(DownloadRunLoop, CancelDeletesThePartialFilesOnlyOnceEveryWorkerHasEnded)
{
    DownloadWorld world;
    world.server->next(slowly(kFileC));
    TransferRig rig(world);
    // Set before rig.make(), so that the engine is built with the watched files.
    auto watched = std::make_shared<WatchedFiles>();
    rig.files = watched;
    auto& e = rig.make();
    const DownloadJob job = e.enqueue(rig.snapshot(kFileC));
    ASSERT_TRUE(waitUntil([&]() { return rig.job(job.id).bytesDone > 2 * kRigChunk; }));
    std::vector<bool> runGoneAtDelete;
    // Set once the transfer is under way. Each delete notes whether the engine had already let go
    // of the run, which is looked at later, when the cancel has finished.
    watched->onRemove = [&](const QString&) { runGoneAtDelete.push_back(!e.runFor(job.id)); };
    bool cancelled = false;
    // The lambda captures nothing and gets its data as parameters: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement, with the coroutine still suspended.
    detach(
        [](HttpDownloadEngine* en, QString id, bool* flag) -> QCoro::Task<void> {
            auto c = en->cancel(id);
            co_await std::move(c);
            *flag = true;
        }(&e, job.id, &cancelled),
        QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&]() { return cancelled; }, 10000));
    // The exact count matters as much as the flags: with no delete at all the loop below would
    // check nothing.
    ASSERT_EQ(runGoneAtDelete.size(), 3u);
    for (bool gone : runGoneAtDelete)
        EXPECT_TRUE(gone);
    EXPECT_EQ(watched->writesAfterDelete, 0);
    EXPECT_FALSE(QFile::exists(job.partPath()));
    EXPECT_FALSE(QFile::exists(job.statePath()));
}

TEST(DownloadRunLoop, APartialFileTheDiskRefusesToDeleteAtFirstGoesOnALaterTry)
{
    DownloadWorld world;
    world.server->next(slowly(kFileC));
    TransferRig rig(world);
    auto watched = std::make_shared<WatchedFiles>();
    rig.files = watched;
    auto& e = rig.make();
    const DownloadJob job = e.enqueue(rig.snapshot(kFileC));
    // Bytes must be on disk before the cancel, or the wait for the partial file to vanish could
    // pass without a delete.
    ASSERT_TRUE(waitUntil([&]() { return rig.job(job.id).bytesDone > kRigChunk; }));
    watched->refuse = 2;
    detach(e.cancel(job.id), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&]() { return !QFile::exists(job.partPath()); }, 5000));
    // Zero shows that both refusals were used up, so the delete was tried at least three times.
    EXPECT_EQ(watched->refuse, 0);
    EXPECT_FALSE(QFile::exists(job.statePath()));
}

TEST(DownloadRunLoop, PauseAndCancelDoNothingWhileTheFileIsPutInPlace)
{
    DownloadWorld world;
    TransferRig rig(world);
    auto& e = rig.make();
    bool asked = false;
    // Runs when the file is already in place but the job is not yet completed, the narrow moment
    // in which pause and cancel must have no effect. The hook can't await, so the cancel is
    // detached.
    rig.loop->afterPlaced = [&](const DownloadJob& j) {
        asked = true;
        e.pause(j.id);
        detach(e.cancel(j.id), QStringLiteral("test"));
    };
    const DownloadJob job = e.enqueue(rig.snapshot(kFileA));
    ASSERT_TRUE(rig.waitFor(job.id, S::completed));
    // Without this the test would also pass if the hook had not run.
    EXPECT_TRUE(asked);
    EXPECT_EQ(sha256(readAll(job.destPath)), sha256(fileBytes(kFileA)));
    EXPECT_EQ(rig.count(QStringLiteral("download_paused")), 0);
    EXPECT_EQ(rig.count(QStringLiteral("download_canceled")), 0);
}

TEST(DownloadRunLoop, DisposeLeavesTheJobDownloadingInTheList)
{
    DownloadWorld world;
    world.server->next(slowly(kFileC));
    TransferRig rig(world);
    auto& e = rig.make();
    const DownloadJob job = e.enqueue(rig.snapshot(kFileC));
    ASSERT_TRUE(waitUntil([&]() { return rig.job(job.id).bytesDone > kRigChunk; }));
    const QString list = e.listFilePath();
    rig.stop();
    const auto saved = JsonFile::readSync(list);
    ASSERT_TRUE(saved);
    // The status is left as it was, which lets the next start go on with the job from the partial
    // file.
    EXPECT_EQ((*saved)["jobs"][0]["status"], "downloading");
    EXPECT_TRUE(QFile::exists(job.partPath()));
}

TEST(DownloadRunLoop, AStopBetweenTheRenameAndTheSaveFinishesWithoutATransfer)
{
    // With a reader attached the partial file's name stays beside the
    // finished file as a second name of it; the next start must see that
    // as finished too.
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "a reader attached" : "no reader");
        DownloadWorld world;
        // Outlives both rigs and carries the job list from the first engine to the second, which
        // is how the second knows the job without an enqueue.
        QTemporaryDir state;
        QString id;
        QString dest;
        QString part;
        QString firstRoot;
        {
            TransferRig rig(world, state.path());
            // The finished file lies in this rig's directory and must survive the rig for the
            // second start; the directory is removed by hand at the end of the pass.
            rig.dir.setAutoRemove(false);
            firstRoot = rig.dir.path();
            auto& e = rig.make();
            // As the app quitting there: the engine stops, nothing more is saved.
            rig.loop->afterPlaced = [&](const DownloadJob&) {
                detach(e.dispose(), QStringLiteral("test"));
            };
            const DownloadJob job = e.enqueue(rig.snapshot(kFileA), reader);
            if (reader)
                e.attach(job.id);
            id = job.id;
            dest = job.destPath;
            part = job.partPath();
            // Both conditions are needed: the file is in place before the run has ended, and what
            // is saved may be read just when the engine has stopped.
            ASSERT_TRUE(waitUntil([&]() { return !e.runFor(id) && QFile::exists(dest); }));
            const auto saved = JsonFile::readSync(e.listFilePath());
            ASSERT_TRUE(saved);
            EXPECT_EQ((*saved)["jobs"][0]["status"], "downloading");
            EXPECT_TRUE(QFile::exists(job.statePath()));
            EXPECT_EQ(QFile::exists(part), reader);
        }
        // The server has lost the file meanwhile.
        world.server->next(Json{{"path", DownloadWorld::pathOf(kFileA).toStdString()},
                                {"status", 404},
                                {"sticky", true}});
        // Clears the requests of the first transfer, so the check for an empty list speaks of the
        // second start alone. With the sticky 404 in force, a request would also keep the job from
        // completing.
        world.server->control("DELETE", QStringLiteral("requests"));
        TransferRig rig(world, state.path());
        auto& e = rig.make();
        ASSERT_TRUE(rig.waitFor(id, S::completed));
        EXPECT_TRUE(world.server->requests(DownloadWorld::pathOf(kFileA)).empty());
        EXPECT_EQ(sha256(readAll(dest)), sha256(fileBytes(kFileA)));
        EXPECT_FALSE(QFile::exists(rig.job(id).statePath()));
        EXPECT_FALSE(QFile::exists(part)) << "no reader holds the name any more";
        EXPECT_EQ(rig.count(QStringLiteral("download_completed")), 1);
        (void)e;
        QDir(firstRoot).removeRecursively();
    }
}

} // namespace
} // namespace ombla::test
