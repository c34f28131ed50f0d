// The chunked transfer against the test server: parallel ranges, the order
// of the first chunks, resuming, and how each fault of the server ends.

#include "integration/downloads/transfer_rig.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using S = DownloadStatus;

TEST(ChunkedDownload, SixRangesAtOnceHeadAndTailFirstAndTheSourceBytes)
{
    DownloadWorld world;
    // Every range waits at a gate, so the six first requests are all on the
    // wire before any answer: the last chunk is only a few bytes long and
    // would otherwise be done before the sixth worker asked, on a loaded
    // machine.
    world.server->next(Json{{"path", DownloadWorld::pathOf(kFileC).toStdString()},
                            {"method", "GET"},
                            {"gate", "six"},
                            {"sticky", true}});
    TransferRig rig(world);
    auto& e = rig.make();
    const DownloadJob job = e.enqueue(rig.snapshot(kFileC));
    ASSERT_TRUE(waitUntil([&]() {
        const Json stats = rig.fileStats(kFileC);
        return stats.is_object() && stats.value("active", 0) == 6;
    })) << "six range requests at once";
    world.server->control("POST", QStringLiteral("gate"), Json{{"gate", "six"}});
    ASSERT_TRUE(rig.waitFor(job.id, S::completed));

    EXPECT_EQ(sha256(readAll(job.destPath)), sha256(fileBytes(kFileC)));
    const Json stats = rig.fileStats(kFileC);
    EXPECT_EQ(stats["peak"], 6) << "never more than six";
    const qint64 last = (kFileC.size - 1) / kRigChunk;
    const auto range = [](qint64 i) {
        return "bytes=" + std::to_string(i * kRigChunk) + "-" +
               std::to_string(std::min((i + 1) * kRigChunk, kFileC.size) - 1);
    };
    // The six workers ask at once, so their order on the wire is a race.
    // A front-to-back order would have asked for chunks 0 to 5 and never
    // the last chunk among the first six.
    std::vector<std::string> first;
    for (int i = 0; i < 6; ++i)
        first.push_back(stats["ranges"][i].get<std::string>());
    for (const qint64 i : {qint64(0), qint64(1), last})
        EXPECT_NE(std::find(first.begin(), first.end(), range(i)), first.end())
            << "chunks 0, 1 and the last come first; missing " << range(i);
    std::vector<std::string> early{range(last)};
    for (qint64 i = 0; i < 5; ++i)
        early.push_back(range(i));
    for (const std::string& r : first)
        EXPECT_NE(std::find(early.begin(), early.end(), r), early.end())
            << r << " asked among the first six";
    EXPECT_EQ(stats["requests"], last + 1) << "each chunk once";

    const DownloadJob done = rig.job(job.id);
    EXPECT_EQ(done.bytesDone, kFileC.size);
    EXPECT_EQ(done.file.etag, QString::fromLatin1(kFileC.etag));
    EXPECT_FALSE(QFile::exists(job.partPath()));
    EXPECT_FALSE(QFile::exists(job.statePath()));
    EXPECT_TRUE(QFile::exists(metaPathFor(job.destPath, PathRules(PathRules::Style::posix))));
    EXPECT_EQ(rig.names(),
              (std::vector<QString>{"download_queued", "download_started", "download_completed"}));
    EXPECT_EQ(rig.completed, std::vector<QString>{job.id});
}

TEST(ChunkedDownload, AfterAPauseAndARestartOnlyTheMissingChunksAreFetched)
{
    DownloadWorld world;
    world.server->next(Json{{"path", DownloadWorld::pathOf(kFileC).toStdString()},
                            {"rate_bps", 4 * 1048576},
                            {"sticky", true}});
    QTemporaryDir state;
    QString id;
    QString dest;
    QString firstRoot;
    {
        TransferRig rig(world, state.path());
        rig.dir.setAutoRemove(false);
        firstRoot = rig.dir.path();
        auto& e = rig.make();
        const DownloadJob job = e.enqueue(rig.snapshot(kFileC));
        id = job.id;
        dest = job.destPath;
        ASSERT_TRUE(waitUntil([&]() {
            const auto b = rig.loop->readBitmap(rig.job(id));
            return b && b->doneCount >= 3;
        }));
        e.pause(id);
        EXPECT_EQ(rig.job(id).status, S::paused);
    }
    const qint64 chunks = (kFileC.size + kRigChunk - 1) / kRigChunk;
    // The first engine's answers under way end at the server only when it
    // notices their connections closed; one it was still reading when the
    // counts are cleared below would be counted as a fetch of the second.
    ASSERT_TRUE(waitUntil([&]() {
        const Json files = world.server->control("GET", QStringLiteral("files"));
        const auto f = files.find(std::to_string(kFileC.id));
        return f == files.end() || f->value("active", 0) == 0;
    }));
    world.server->control("DELETE", QStringLiteral("next"));
    world.server->control("DELETE", QStringLiteral("files"));

    // A new engine over the same list and folder: the job is paused, and
    // resuming fetches only what the state file does not have.
    TransferRig rig(world, state.path());
    auto& e = rig.make();
    const DownloadJob paused = rig.job(id);
    EXPECT_EQ(paused.status, S::paused);
    const auto before = rig.loop->readBitmap(paused);
    ASSERT_TRUE(before);
    EXPECT_EQ(paused.bytesDone, before->doneBytes());
    e.resume(id);
    ASSERT_TRUE(rig.waitFor(id, S::completed));
    const Json stats = rig.fileStats(kFileC);
    EXPECT_EQ(stats["requests"], chunks - before->doneCount);
    for (const auto& r : stats["ranges"]) {
        const qint64 start = std::stoll(r.get<std::string>().substr(6));
        EXPECT_FALSE(before->isDone(start / kRigChunk)) << "refetched a done chunk at " << start;
    }
    EXPECT_EQ(sha256(readAll(dest)), sha256(fileBytes(kFileC)));
    QDir(firstRoot).removeRecursively();
}

} // namespace
} // namespace ombla::test
