// A download whose process is killed outright resumes in a new process from
// the bytes on disk and ends with the server's file, byte for byte.

#include "downloads/resumable_download.h"

#include "integration/api/server_client_kit.h"
#include "integration/downloads/download_world.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

constexpr const char* kChildTest = "ResumableDownloadKill.DISABLED_Child";

// The process that gets killed: run only by the test below, which passes
// the address, the token and the target through the environment.
TEST(ResumableDownloadKill, DISABLED_Child)
{
    const QString address = qEnvironmentVariable("OMBLA_KILL_ADDRESS");
    const QString target = qEnvironmentVariable("OMBLA_KILL_TARGET");
    ASSERT_FALSE(address.isEmpty());
    http::HttpClientOptions options;
    options.defaultHeaders = {
        {"authorization", "Bearer " + qEnvironmentVariable("OMBLA_KILL_TOKEN").toUtf8()}};
    auto client = std::make_shared<http::HttpClient>(options);
    run(resumableDownload(client, address, target, CancelToken(), 0, {}), 60000);
}

TEST(ResumableDownloadKill, ResumesAfterSigkillWithTheRightBytes)
{
    DownloadWorld world;
    TestServer& server = *world.server;
    // Slow enough that the first process is killed half-way.
    server.next(
        Json{{"path", DownloadWorld::pathOf(kFileC).toStdString()}, {"rate_bps", 4 * 1048576}});
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("installer.bin"));
    const QString part = resumable::partPath(target);

    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OMBLA_KILL_ADDRESS"),
               server.baseUrl() + DownloadWorld::pathOf(kFileC));
    env.insert(QStringLiteral("OMBLA_KILL_TOKEN"), QStringLiteral("tok-olive"));
    env.insert(QStringLiteral("OMBLA_KILL_TARGET"), target);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=") + QLatin1String(kChildTest)});
    ASSERT_TRUE(child.waitForStarted(10000));

    QElapsedTimer t;
    t.start();
    while (QFileInfo(part).size() < 3 * 1048576 && child.state() == QProcess::Running &&
           t.elapsed() < 30000)
        child.waitForFinished(20);
    ASSERT_EQ(child.state(), QProcess::Running) << "the download ended before it was killed";
    child.kill(); // SIGKILL: no destructor, no flush, no clean-up runs
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const qint64 kept = QFileInfo(part).size();
    ASSERT_GE(kept, 3 * 1048576);
    ASSERT_LT(kept, kFileC.size);
    EXPECT_FALSE(QFileInfo::exists(target));

    // A new start resumes from what the killed one left on disk.
    ServerClientKit kit(server);
    run(resumableDownload(kit.client, DownloadWorld::pathOf(kFileC), target, CancelToken(),
                          kFileC.size, {}),
        30000);
    const Json recorded = server.requests(DownloadWorld::pathOf(kFileC));
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(TestServer::header(recorded[1], QStringLiteral("range")),
              QStringLiteral("bytes=%1-").arg(kept).toStdString());
    EXPECT_EQ(TestServer::header(recorded[1], QStringLiteral("if-range")), kFileC.etag);
    EXPECT_EQ(recorded[1]["status"], 206);

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QCryptographicHash sha(QCryptographicHash::Sha256);
    ASSERT_TRUE(sha.addData(&file));
    EXPECT_EQ(sha.result().toHex(),
              QCryptographicHash::hash(fileBytes(kFileC), QCryptographicHash::Sha256).toHex());
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_FALSE(QFileInfo::exists(resumable::validatorPath(target)));
}

} // namespace
} // namespace ombla::test
