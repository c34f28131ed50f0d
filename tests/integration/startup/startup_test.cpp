#include "app/app_main.h"
#include "app/qml_setup.h"
#include "app/single_instance.h"
#include "core/app_log.h"
#include "core/crash_reporting.h"
#include "core/json_file.h"
#include "registry/registry.h"
#include "support/async_test.h"
#include "support/qml_warnings.h"

#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace ombla {
namespace {

// A loopback port nothing listens on: the server the app is set to is
// never reachable.
int closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const int port = s.serverPort();
    s.close();
    return port;
}

// A scratch data home: the app's support folder sits at Ombla/Ombla in it,
// with a prefs.json that points at an unreachable server.
struct Home
{
    QTemporaryDir dir;
    QString support() const { return dir.filePath(QStringLiteral("Ombla/Ombla")); }
    Home()
    {
        QDir().mkpath(support());
        JsonFile::writeSync(
            support() + QStringLiteral("/prefs.json"),
            Json{{"server_url", "http://127.0.0.1:" + std::to_string(closedPort())}});
    }
    QProcessEnvironment env() const
    {
        auto e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return e;
    }
    void start(QProcess& p, const QStringList& args = {}) const
    {
        p.setProcessEnvironment(env());
        p.start(QStringLiteral(OMBLA_APP_BINARY), args);
        ASSERT_TRUE(p.waitForStarted(5000));
    }
    // Whether the log of the support folder holds the "started" record.
    bool startedLogged() const { return logHolds("\"msg\":\"started\""); }
    bool logHolds(const QByteArray& text) const
    {
        QDir logs(support() + QStringLiteral("/logs"));
        for (const auto& name : logs.entryList({QStringLiteral("*.log")}, QDir::Files)) {
            QFile f(logs.filePath(name));
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
                return true;
        }
        return false;
    }
};

// A killed process is gone only once every thread has left the kernel: one
// caught in an fsync on a busy disk holds its exit, and its lock, for seconds.
constexpr int kKillLimitMs = 30000;

// How long a start may take before the case gives up. The app compiles its
// views as it loads them under the sanitizers; beside a full parallel test
// run that took past 30 s. A case that gives up early also leaves its start
// running into the cases after it in the same program.
constexpr int kStartLimitMs = 120000;

void stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.kill();
    p.waitForFinished(kKillLimitMs);
}

// With no server to reach, start-up still shows the first screen, and the
// log holds the start record with its five fields.
TEST(Startup, FirstFrameWithoutServer)
{
    Home home;
    QQuickStyle::setStyle(QStringLiteral("Material"));
    std::unique_ptr<reg::Registry> registry;
    {
        QQmlApplicationEngine engine;
        prepareQmlEngine(engine);
        engine.load(QUrl(QStringLiteral("qrc:/Ombla/Main.qml")));
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
        ASSERT_TRUE(window);
        test::run(startApp(engine, home.support(), {}, registry), kStartLimitMs);
        ASSERT_TRUE(registry);
        EXPECT_TRUE(window->isVisible());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto* root = window->property("root").value<QQuickItem*>();
                return root && root->property("servicesStarted").toBool();
            },
            kStartLimitMs));

        QList<LogRecord> started;
        for (const auto& r : appLog().recent()) {
            if (r.component == QLatin1String("app") && r.msg == QLatin1String("started"))
                started.push_back(r);
        }
        ASSERT_EQ(started.size(), 1);
        const Json& fields = started.front().fields;
        std::vector<std::string> keys;
        for (const auto& [k, v] : fields.items()) {
            keys.push_back(k);
            EXPECT_TRUE(v.is_string()) << k;
        }
        EXPECT_EQ(keys,
                  (std::vector<std::string>{"version", "build", "platform", "os", "timezone"}));
        EXPECT_FALSE(fields["version"].get<std::string>().empty());
        EXPECT_FALSE(fields["timezone"].get<std::string>().empty());
        test::run(appLog().flush());
        EXPECT_TRUE(home.startedLogged());
    }
    reg::Registry::setCurrent(nullptr);
    // The app's start switched crash reporting on for this whole process;
    // a later test in the same process configures its own.
    test::run(crashReporting::resetForTests());
}

// The real launcher's first screen raises no warning from the app's QML
// files: a broken binding or anchor shows here, not on a user's screen.
TEST(Startup, FirstScreenRaisesNoQmlWarning)
{
    Home home;
    QProcess app;
    home.start(app);
    // The server clock starts after the first frame; its first ask fails
    // against the unreachable server and says so in the log.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return home.logHolds("\"msg\":\"GET /api/time failed\""); },
                        kStartLimitMs));
    stop(app);
    const QString errors = QString::fromLocal8Bit(app.readAllStandardError());
    const QStringList warnings = test::appQmlWarningLines(errors);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// A second start on a running instance's support folder hands its link over
// and exits 0; a switch after the link is not its own.
TEST(Startup, SecondStartHandsItsLinkOver)
{
    Home home;
    SingleInstance running(home.support());
    ASSERT_TRUE(running.acquire());
    QSignalSpy links(&running, &SingleInstance::linkReceived);
    QSignalSpy raised(&running, &SingleInstance::raiseRequested);

    QProcess second;
    home.start(second,
               {QStringLiteral("ombla://join?code=AB12CD34&server=x"), QStringLiteral("--kiosk")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; },
                                kStartLimitMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return raised.count() == 1; }, 2000));
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.front().front().toString(),
              QStringLiteral("ombla://join?code=AB12CD34&server=x"));
    // The second start wrote nothing into the folder it does not own.
    EXPECT_FALSE(QDir(home.support() + QStringLiteral("/logs")).exists());
}

// Two real launches leave one running; once that one is killed the lock is
// gone with it and the next start owns the folder.
TEST(Startup, OneWriterAndAKillFreesTheFolder)
{
    Home home;
    QProcess first;
    home.start(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.startedLogged(); }, kStartLimitMs));

    QProcess second;
    home.start(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; },
                                kStartLimitMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    SingleInstance probe(home.support());
    EXPECT_FALSE(probe.acquire());
    first.kill();
    ASSERT_TRUE(first.waitForFinished(kKillLimitMs));
    EXPECT_TRUE(probe.acquire());
    stop(second);
}

} // namespace
} // namespace ombla
