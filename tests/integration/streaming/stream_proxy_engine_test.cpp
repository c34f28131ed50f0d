// The stream proxy over the real download engine fetching from the test
// server: curl reads the file through the proxy slower than it arrives, so
// the download finishes under the answer, which goes on from the final file
// with the source's bytes.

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
    world.server->next(Json{{"path", DownloadWorld::pathOf(kFileA).toStdString()},
                            {"rate_bps", 2 * 1048576},
                            {"sticky", true}});
    TransferRig rig(world);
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
    // At half the download's rate the answer is about halfway when the
    // file is put in place.
    reader.start(QStringLiteral("curl"),
                 {QStringLiteral("-s"), QStringLiteral("--limit-rate"), QStringLiteral("1M"),
                  QStringLiteral("-o"), body, QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                  url});
    ASSERT_TRUE(rig.waitFor(job.id, DownloadStatus::completed, 60000));
    const qint64 atFinish = QFileInfo(body).size();
    EXPECT_LT(atFinish, kFileA.size) << "the answer was still running at the finish";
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
