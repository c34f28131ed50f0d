// The power menu's "restart the app" for real on Linux: a process holding
// the support folder starts the launcher again with "--tv" and ends; the
// new copy waits for the folder instead of handing over to the old one, so
// afterwards exactly one process owns it, and it runs in TV mode.

#include "app/single_instance.h"
#include "core/json_file.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace ombla::test {
namespace {

bool logHolds(const QString& support, const QByteArray& text)
{
    QDir logs(support + QStringLiteral("/logs"));
    for (const auto& name : logs.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        QFile f(logs.filePath(name));
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
            return true;
    }
    return false;
}

TEST(TvRestart, LeavesOneProcessOnTheSupportFolderInTvMode)
{
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "the Linux launcher";
#endif
    QTemporaryDir home;
    const QString support = home.filePath(QStringLiteral("Ombla/Ombla"));
    QDir().mkpath(support);
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const std::string server = "http://127.0.0.1:" + std::to_string(closed.serverPort());
    closed.close();
    JsonFile::writeSync(support + QStringLiteral("/prefs.json"), Json{{"server_url", server}});
    // A couch profile on that server: TV mode has someone to show.
    JsonFile::writeSync(support + QStringLiteral("/profiles.json"),
                        Json{{"profiles",
                              {{{"key", "u1"},
                                {"server", server},
                                {"user", {{"id", 1}, {"username", "olive"}}},
                                {"primary", true}}}}});

    QProcess probe;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    // The new copy inherits these: files, so nothing waits on a pipe it holds.
    probe.setStandardOutputFile(home.filePath(QStringLiteral("probe.out")));
    probe.setStandardErrorFile(home.filePath(QStringLiteral("probe.err")));
    const QString pidFile = home.filePath(QStringLiteral("copy.pid"));
    probe.start(QStringLiteral(OMBLA_RESTART_PROBE),
                {support, QStringLiteral(OMBLA_APP_BINARY), pidFile});
    ASSERT_TRUE(probe.waitForStarted(5000));
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitCode(), 0);
    QFile pidText(pidFile);
    ASSERT_TRUE(pidText.open(QIODevice::ReadOnly));
    const qint64 pid = pidText.readAll().toLongLong();
    ASSERT_GT(pid, 0);

    SingleInstance check(support);
    const bool inTv =
        waitUntil([&] { return logHolds(support, "\"msg\":\"entered TV mode\""); }, 90000);
    const bool held = !check.acquire();
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(inTv) << "the new copy started in TV mode";
    EXPECT_TRUE(held) << "and owns the folder";
    EXPECT_TRUE(logHolds(support, "\"msg\":\"started\""));
    // The lock goes with the process, however it ends.
    EXPECT_TRUE(waitUntil([&] { return check.acquire(); }, 30000));
}

} // namespace
} // namespace ombla::test
