// The stream proxy over the real download engine fetching from the test
// server: curl reads the file through the proxy while one chunk in the
// middle waits at a gate of the server, so the download can only finish
// under the answer, which goes on from the final file with the source's
// bytes.

#include "integration/downloads/transfer_rig.h"
#include "streaming/stream_proxy.h"
#include "support/http_probe.h"

#include <QFile>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

TEST(StreamProxyEngine, ADownloadThatFinishesMidAnswerIsServedWholeFromTheFinalFile)
{
    DownloadWorld world;
    // A chunk of the progressive download's size, a little past the middle.
    constexpr qint64 kHeldAt = 12 * (kRigChunk / 4);
    world.server->next(Json{{"path", DownloadWorld::pathOf(kFileA).toStdString()},
                            {"range_start", kHeldAt},
                            {"gate", "middle"}});
    TransferRig rig(world);
    // The held chunk must wait for the gate, not be asked again: on a busy
    // machine reading the first 3 MiB through curl took longer than the
    // rig's stall time, and the retry (past the one-shot gate) finished the
    // file before the answer reached the held chunk.
    rig.readTimeout = std::chrono::minutes(3);
    auto& e = rig.make();
    // The rig owns the engine; the proxy only borrows it.
    std::shared_ptr<DownloadEngine> borrowed(std::shared_ptr<DownloadEngine>(), &e);
    auto proxy = std::make_shared<StreamProxy>(borrowed);
    const DownloadJob job = e.enqueue(rig.snapshot(kFileA), true);
    const QString url = run(proxy->urlFor(job));
    EXPECT_TRUE(e.isAttached(job.id));

    QTemporaryDir out;
    const QString body = out.filePath(QStringLiteral("body"));
    QProcess reader;
    // -N: curl writes the body through a stdio buffer, which may hold the
    // last bytes before the held chunk back from the file the case watches.
    reader.start(QStringLiteral("curl"),
                 {QStringLiteral("-s"), QStringLiteral("-N"), QStringLiteral("-o"), body,
                  QStringLiteral("-w"), QStringLiteral("%{http_code}"), url});
    // Everything but the held chunk arrives; the answer waits at its start.
    ASSERT_TRUE(pollUntil(
        [&] {
            return e.availableContiguousBytes(job.id) == kHeldAt &&
                   QFileInfo(body).size() == kHeldAt;
        },
        60000))
        << e.availableContiguousBytes(job.id) << " " << QFileInfo(body).size();
    EXPECT_EQ(reader.state(), QProcess::Running) << "the answer is still running";
    world.server->control("POST", QStringLiteral("gate"), Json{{"gate", "middle"}});
    ASSERT_TRUE(rig.waitFor(job.id, DownloadStatus::completed, 60000));
    ASSERT_TRUE(pollUntil([&] { return reader.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(reader.readAllStandardOutput(), "200");
    EXPECT_EQ(sha256(readAll(body)), sha256(fileBytes(kFileA)));

    // A range from the middle of the finished file.
    const HttpAnswer tail =
        curl({QStringLiteral("-H"), QStringLiteral("Range: bytes=3000000-"), url});
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(sha256(tail.body), sha256(fileBytes(kFileA).mid(3000000)));

    run(proxy->close());
    EXPECT_FALSE(e.isAttached(job.id));
    EXPECT_FALSE(QFile::exists(job.partPath())) << "the last reader let go of the name";
}

TEST(StreamProxyEngine, AReadAheadOfTheDownloadPullsItsChunkFirst)
{
    DownloadWorld world;
    world.server->next(Json{{"path", DownloadWorld::pathOf(kFileC).toStdString()},
                            {"rate_bps", 128 * 1024},
                            {"sticky", true}});
    TransferRig rig(world);
    auto& e = rig.make();
    std::shared_ptr<DownloadEngine> borrowed(std::shared_ptr<DownloadEngine>(), &e);
    auto proxy = std::make_shared<StreamProxy>(borrowed);
    const DownloadJob job = e.enqueue(rig.snapshot(kFileC), true);
    const QString url = run(proxy->urlFor(job));
    // Near the end of a 12 MiB file fetched at 128 KiB/s a connection (more
    // than 15 s in all): the proxy's focus brings these bytes long before the
    // download would reach them in order.
    const qint64 from = kFileC.size - 300000;
    const HttpAnswer a =
        curl({QStringLiteral("-H"), QStringLiteral("Range: bytes=%1-").arg(from), url}, 60000);
    EXPECT_EQ(a.status, 206);
    EXPECT_EQ(sha256(a.body), sha256(fileBytes(kFileC).mid(from)));
    EXPECT_NE(rig.job(job.id).status, DownloadStatus::completed);
    run(proxy->close());
}

} // namespace
} // namespace ombla::test
