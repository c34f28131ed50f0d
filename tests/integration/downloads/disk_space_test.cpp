// The free-space check before a transfer, through a provider that says
// what the test wants: the file plus the reserve must fit, and the reserve
// is asked for even when every chunk is already on disk.

#include "core/format.h"
#include "downloads/download_failures.h"
#include "integration/downloads/transfer_rig.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using S = DownloadStatus;
constexpr qint64 GiB = qint64(1) << 30;

// Answers each query with the free space set by the test and notes the folder, so a test can check
// both where and how often the engine asked.
class FixedSpace final : public DiskSpaceProvider
{
public:
    qint64 free = 0;
    std::vector<QString> asked;
    QCoro::Task<std::optional<DiskSpace>> query(QString folder) override
    {
        asked.push_back(folder);
        co_return DiskSpace{free, 1000 * GiB};
    }
};

TEST(DownloadDiskSpace, TheFileAndTheReserveMustFit)
{
    DownloadWorld world;
    struct Row
    {
        const char* name;
        SyntheticFile file;
        // The first row fits the file alone but not the file with the reserve: 10 GiB plus 1 GiB
        // is 11 GiB, more than the 10.5 GiB free. The second needs little over 1 GiB.
        qint64 free;
        S end;
    } rows[] = {
        {"10 GiB needed, 10.5 GiB free", kFileHuge, qint64(10.5 * double(GiB)), S::failed},
        {"5 MiB needed, 100 GB free", kFileA, 100'000'000'000, S::completed},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TransferRig rig(world);
        auto space = std::make_shared<FixedSpace>();
        space->free = r.free;
        // The provider and the reserve are set before make() hands out the engine that is to use
        // them.
        rig.diskSpace = space;
        rig.reserve = GiB;
        auto& e = rig.make();
        const DownloadJob job = e.enqueue(rig.snapshot(r.file));
        ASSERT_TRUE(rig.waitFor(job.id, r.end));
        ASSERT_EQ(space->asked.size(), 1u);
        // The folder of the target file is what counts, since downloads may lie on another volume
        // than the app's own data.
        EXPECT_EQ(space->asked[0], QFileInfo(job.destPath).absolutePath());
        if (r.end != S::failed)
            continue;
        const DownloadJob failed = rig.job(job.id);
        EXPECT_EQ(failed.errorCode, QStringLiteral("no_space"));
        // The sentence counts the reserve in, hence 11.0 and not 10.0.
        EXPECT_EQ(failed.lastError,
                  QStringLiteral("Not enough free space. \"Film\" needs 11.0 GB but only 10.5 GB "
                                 "is free. Free up some space, then press Retry."));
        ASSERT_GE(rig.events.size(), 3u);
        EXPECT_EQ(rig.events[1].name, "download_failed");
        EXPECT_EQ(rig.events[1].fields["reason"], "no_space");
        EXPECT_EQ(rig.events[2].name, "disk_low");
        // Unlike the sentence shown to the user, the event gives the need without the reserve, so
        // 10 GiB here and 11.0 GB there are both right.
        EXPECT_EQ(rig.events[2].fields["needed_bytes"], 10 * GiB);
        EXPECT_EQ(rig.events[2].fields["free_bytes"], qint64(10.5 * double(GiB)));
        EXPECT_FALSE(QFile::exists(job.partPath())) << "nothing made before the check";
    }
}

TEST(DownloadDiskSpace, TheReserveIsAskedForWithEveryChunkOnDisk)
{
    DownloadWorld world;
    TransferRig rig(world);
    auto space = std::make_shared<FixedSpace>();
    // One byte short of the reserve. With all chunks present nothing is left to fetch, so the need
    // is 0 plus 1 GiB, and GiB - 1 just fails to cover it.
    space->free = GiB - 1;
    rig.diskSpace = space;
    rig.reserve = GiB;
    // This must be the path the engine picks for the snapshot, or it would not find the files laid
    // out here.
    const QString dest = rig.root() + QStringLiteral("/Movies/Film/Film.mkv");
    QDir().mkpath(QFileInfo(dest).absolutePath());
    writeAll(dest + QStringLiteral(".omblapart"), fileBytes(kFileA));
    // The state has to agree with the part file: same etag, size and chunk size, and all six
    // chunks counted as done. It is written before enqueue so that the engine finds it when the
    // job starts.
    Json state{{"version", 1},        {"etag", kFileA.etag},
               {"size", kFileA.size}, {"chunk_size", kRigChunk},
               {"done_count", 6},     {"done", "Pw=="}};
    writeAll(dest + QStringLiteral(".omblapart.state"), json::dump(state));
    auto& e = rig.make();
    const DownloadJob job = e.enqueue(rig.snapshot(kFileA));
    ASSERT_TRUE(rig.waitFor(job.id, S::failed));
    EXPECT_EQ(rig.job(job.id).lastError,
              sentence::notEnoughSpace(QStringLiteral("Film"), GiB, GiB - 1));
    EXPECT_TRUE(rig.job(job.id).lastError->contains(QStringLiteral("needs 1.0 GB")));
    // A null count means that the server has no record of a request for this file.
    EXPECT_EQ(rig.fileStats(kFileA)["requests"], Json()) << "no chunk was fetched";
    EXPECT_TRUE(QFile::exists(dest + QStringLiteral(".omblapart"))) << "the chunks stay";
}

} // namespace
} // namespace ombla::test
