// The system actions: the Windows command lines on a recording runner, the
// restart of the app, the screens the window may move to, the XDG autostart
// entry, and logind on a private bus (the last only inside its own D-Bus
// session, see tests/CMakeLists.txt).

#include "core/app_log.h"
#include "support/async_test.h"
#include "support/wait_until.h"
#include "tv/tv_system.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace ombla::test {
namespace {

// Checks what the system actions ask of their host instead of letting them act. SystemKit fills a
// TvSystemHost with lambdas over its own fields, so a test changes the environment, the
// executable, the screens or the window's bounds between calls and the next call sees the change.
// The runner, the window and the bounds setter write to one list of lines, which makes the order
// of steps checkable. Autostart is checked on a real file in a temporary directory, and logind
// through an object exported on the session bus.
class RecordingRunner final : public ProcessRunner
{
public:
    QStringList lines;
    bool failing = false;
    QProcessEnvironment detachedEnv;
    QCoro::Task<void> run(QString program, QStringList arguments) override
    {
        // The bars keep argument boundaries visible, so an argument with a space is told from two
        // arguments. The line is recorded before the throw, so a failed start leaves its line too.
        lines << (QStringList{program} + arguments).join(QLatin1Char('|'));
        if (failing)
            throw std::runtime_error("cannot start");
        co_return;
    }
    std::optional<qint64> startDetached(QString program, QStringList arguments,
                                        QProcessEnvironment environment) override
    {
        lines << QStringLiteral("detached ") + (QStringList{program} + arguments).join('|');
        detachedEnv = environment;
        // Unlike run, a failed detached start is reported by an empty result and not by an
        // exception; 77 stands in as the process id of a successful one.
        return failing ? std::nullopt : std::optional<qint64>(77);
    }
};

// Needs its log set before setFullScreen is called, as the pointer starts out null; SystemKit
// points it at the runner's lines.
class MovingWindow final : public WindowControl
{
public:
    bool fullScreen = false;
    QStringList* log = nullptr;
    QCoro::Task<void> setFullScreen(bool on) override
    {
        *log << QStringLiteral("full screen %1").arg(on ? "on" : "off");
        fullScreen = on;
        co_return;
    }
    QCoro::Task<bool> isFullScreen() override { co_return fullScreen; }
};

struct SystemKit
{
    // The lambdas capture this, so the kit must stay in place and outlive each system built on its
    // host.
    SystemKit()
    {
        window->log = &runner->lines;
        host.runner = runner;
        host.window = window;
        // Indexing the map adds an empty string for a name it lacks, so an unset variable reads as
        // empty.
        host.env = [this](const char* name) { return env[QString::fromLatin1(name)]; };
        host.executable = [this]() { return exe; };
        host.exit = [this](int code) { exits << code; };
        host.screens = [this]() { return screens; };
        host.windowBounds = [this]() { return bounds; };
        // Only records the request; the bounds field keeps the value the test gave it.
        host.setWindowBounds = [this](QRect r) {
            runner->lines << QStringLiteral("bounds %1,%2 %3x%4")
                                 .arg(r.x())
                                 .arg(r.y())
                                 .arg(r.width())
                                 .arg(r.height());
        };
    }
    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
    std::shared_ptr<MovingWindow> window = std::make_shared<MovingWindow>();
    std::map<QString, QString> env;
    QString exe = QStringLiteral("C:\\Program Files\\Ombla\\Ombla.exe");
    QList<int> exits;
    QList<TvSystemHost::Screen> screens;
    std::optional<QRect> bounds;
    TvSystemHost host;
};

// Finds an exact message of the "tv" component among the recent entries. It is the only trace of
// failures that are not thrown.
bool logged(const char* msg)
{
    for (const auto& r : appLog().recent()) {
        if (r.component == "tv" && r.msg == QLatin1String(msg))
            return true;
    }
    return false;
}

TEST(WindowsTvSystem, CommandLinesUnderSystemRoot)
{
    SystemKit kit;
    // The trailing backslash is deliberate: the expected paths have a single separator after the
    // root.
    kit.env["SystemRoot"] = QStringLiteral("D:\\Win\\");
    WindowsTvSystem system(kit.host);
    struct Row
    {
        const char* name;
        std::function<QCoro::Task<void>()> action;
        QString line;
    };
    // The part shared by adding and deleting the entry; %1 takes the verb. "Ombla TV" is one
    // argument, with its space.
    const QString reg = QStringLiteral(
        "D:\\Win\\System32\\reg.exe|%1|HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run|/v|"
        "Ombla TV");
    // The actions are lambdas so that each starts inside the loop, after the lines were cleared.
    // In the "login on" row the executable is in quotes within the /d argument, because its path
    // has a space and --tv follows it.
    const Row rows[] = {
        {"restart", [&] { return system.restartComputer(); },
         "D:\\Win\\System32\\shutdown.exe|/r|/t|0"},
        {"shut down", [&] { return system.shutDown(); }, "D:\\Win\\System32\\shutdown.exe|/s|/t|0"},
        {"network", [&] { return system.openNetworkSettings(); },
         "D:\\Win\\System32\\cmd.exe|/c|start|ms-settings:network"},
        {"login on", [&] { return system.setOpenAtLogin(true); },
         reg.arg("add") + "|/t|REG_SZ|/d|\"C:\\Program Files\\Ombla\\Ombla.exe\" --tv|/f"},
        {"login off", [&] { return system.setOpenAtLogin(false); }, reg.arg("delete") + "|/f"},
    };
    for (const auto& r : rows) {
        kit.runner->lines.clear();
        run(r.action());
        EXPECT_EQ(kit.runner->lines, QStringList{r.line}) << r.name;
    }
    // Without SystemRoot the tools are looked for under C:\Windows. The variable is read again on
    // each use, as the system was built before it was erased.
    kit.env.erase("SystemRoot");
    EXPECT_EQ(system.tool("reg"), "C:\\Windows\\System32\\reg.exe");
    EXPECT_EQ(run(system.offered()).size(), 4);
}

TEST(WindowsTvSystem, FailuresToStartATool)
{
    SystemKit kit;
    kit.runner->failing = true;
    WindowsTvSystem system(kit.host);
    // Restart and shutdown pass the failure on to the caller, while the network settings and open
    // at login finish normally and leave a log entry.
    EXPECT_THROW(run(system.restartComputer()), std::runtime_error);
    EXPECT_THROW(run(system.shutDown()), std::runtime_error);
    run(system.openNetworkSettings());
    EXPECT_TRUE(logged("network settings failed"));
    run(system.setOpenAtLogin(true));
    EXPECT_TRUE(logged("open at login failed"));
}

TEST(TvSystem, RestartStartsTheNewCopyFirst)
{
    SystemKit kit;
    kit.exe = QStringLiteral("/opt/ombla/ombla");
    WindowsTvSystem system(kit.host);
    // The result is the new copy's process id. The wait variable goes only into that copy's
    // environment, and the exit with code 0 is asked for once.
    EXPECT_EQ(run(system.restartApp()), 77);
    EXPECT_EQ(kit.runner->lines, QStringList{"detached /opt/ombla/ombla|--tv"});
    EXPECT_EQ(kit.runner->detachedEnv.value(TvSystem::kRestartWaitEnv), "1");
    EXPECT_EQ(kit.exits, QList<int>{0});

    kit.runner->failing = true;
    // With no new process the call throws before it asks for an exit, so the list still holds just
    // the 0 of the first restart.
    EXPECT_THROW(run(system.restartApp()), std::runtime_error);
    EXPECT_EQ(kit.exits, QList<int>{0}) << "this copy keeps running";
}

TEST(TvSystem, OtherDisplays)
{
    SystemKit kit;
    WindowsTvSystem system(kit.host);
    // The first rectangle is the whole screen, the second its usable part, here 40 pixels shorter.
    // The right screen has neither a name nor a usable part, so "Other screen" and its whole
    // rectangle are expected instead.
    const TvSystemHost::Screen left{QStringLiteral("DP-1"), {0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    const TvSystemHost::Screen right{QString(), {1920, 0, 3840, 2160}, QRect()};
    struct Row
    {
        const char* name;
        QList<TvSystemHost::Screen> screens;
        std::optional<QRect> window;
        QList<TvDisplay> expected;
    };
    // The window's centre decides which screen is left out. 1500 + 500 = 2000 lies on the right
    // screen. 1420 + 500 = 1920 is the right screen's first column; QRect::center() would round to
    // 1919 and pick the left one, so the half must come from the width. At 1000 + 50 = 1050 the
    // centre is below the usable 1040, on neither screen, and both are listed. Without a window
    // nothing is listed.
    const Row rows[] = {
        {"one screen", {left}, QRect(10, 10, 800, 600), {}},
        {"on the left",
         {left, right},
         QRect(10, 10, 800, 600),
         {{"Other screen", {1920, 0, 3840, 2160}}}},
        {"straddling, centre on the right",
         {left, right},
         QRect(1500, 0, 1000, 500),
         {{"DP-1", {0, 0, 1920, 1040}}}},
        {"the right edge belongs to the next",
         {left, right},
         QRect(1420, 0, 1000, 500),
         {{"DP-1", {0, 0, 1920, 1040}}}},
        {"below the visible part of the left",
         {left, right},
         QRect(0, 1000, 100, 100),
         {{"DP-1", {0, 0, 1920, 1040}}, {"Other screen", {1920, 0, 3840, 2160}}}},
        {"no window", {left, right}, std::nullopt, {}},
    };
    for (const auto& r : rows) {
        kit.screens = r.screens;
        kit.bounds = r.window;
        EXPECT_EQ(system.otherDisplays(), r.expected) << r.name;
    }

    // Full screen is switched off before the bounds are set and on again after them. The bounds
    // are the display's, inset by 40 on each side: 1920 - 80 = 1840 and 1040 - 80 = 960.
    kit.window->fullScreen = true;
    run(system.moveTo({QStringLiteral("DP-1"), {0, 0, 1920, 1040}}));
    EXPECT_EQ(kit.runner->lines,
              (QStringList{"full screen off", "bounds 40,40 1840x960", "full screen on"}));
    kit.runner->lines.clear();
    // A window that is not full screen skips the first step but still ends full screen. The inset
    // counts from the display's own corner: 1920 + 40 = 1960.
    kit.window->fullScreen = false;
    run(system.moveTo({QStringLiteral("DP-1"), {1920, 0, 3840, 2160}}));
    EXPECT_EQ(kit.runner->lines, (QStringList{"bounds 1960,40 3760x2080", "full screen on"}));
}

TEST(LinuxTvSystem, AutostartEntry)
{
    QTemporaryDir dir;
    SystemKit kit;
    kit.env["XDG_CONFIG_HOME"] = dir.filePath("config");
    // Holds each character the entry has to treat specially: space, dollar, double quote,
    // backslash and percent.
    kit.exe = QStringLiteral("/home/jo/My Apps/Ombla$1 \"x\"\\y%.AppImage");
    // No connection was made under the name "none", so the system gets one that is not connected.
    LinuxTvSystem system(kit.host, [] { return QDBusConnection(QStringLiteral("none")); });
    const QString path = dir.filePath("config/autostart/ombla-tv.desktop");
    EXPECT_EQ(system.autostartPath(), path);

    run(system.setOpenAtLogin(true));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Two layers of escaping add up: the quoted Exec argument puts a backslash before a dollar,
    // quote or backslash, and the desktop file's string rules then double each backslash. In the
    // file a dollar thus has two backslashes before it, and one backslash becomes four. Percent is
    // doubled because a single one starts a field code.
    EXPECT_EQ(f.readAll().toStdString(),
              "[Desktop Entry]\nType=Application\nName=Ombla TV\n"
              "Exec=\"/home/jo/My Apps/Ombla\\\\$1 \\\\\"x\\\\\"\\\\\\\\y%%.AppImage\" --tv\n"
              "X-GNOME-Autostart-enabled=true\n");
    f.close();
    // Switching on again replaces the entry, and switching off twice below is no error.
    run(system.setOpenAtLogin(true));
    EXPECT_EQ(QDir(dir.filePath("config/autostart")).entryList(QDir::Files).size(), 1);
    run(system.setOpenAtLogin(false));
    EXPECT_FALSE(QFile::exists(path));
    run(system.setOpenAtLogin(false));
    EXPECT_TRUE(kit.runner->lines.isEmpty()) << "no tool at all";

    // Without XDG_CONFIG_HOME the path falls back to .config under HOME.
    kit.env.erase("XDG_CONFIG_HOME");
    kit.env["HOME"] = QStringLiteral("/home/jo");
    EXPECT_EQ(system.autostartPath(), "/home/jo/.config/autostart/ombla-tv.desktop");
    EXPECT_EQ(run(system.offered()), QList<TvPowerAction>{TvPowerAction::RestartApp})
        << "no bus: the restart of the app alone";
}

TEST(TvSystem, PlatformFlags)
{
    // Answers the same value for any variable name, so these checks do not show which variable is
    // read.
    const auto env = [](const char* value) {
        return [value](const char*) { return QString::fromLatin1(value); };
    };
    // Both are needed: the platform "linux" and exactly "1" as the value.
    EXPECT_TRUE(isLinuxTv("linux", env("1")));
    EXPECT_FALSE(isLinuxTv("linux", env("yes")));
    EXPECT_FALSE(isLinuxTv("linux", env("")));
    EXPECT_FALSE(isLinuxTv("winnt", env("1")));
    EXPECT_EQ(hwdecMode::parse(Json("copy")), HwdecMode::Copy);
    // A null setting is read as Auto, not refused.
    EXPECT_EQ(hwdecMode::parse(Json(nullptr)), HwdecMode::Auto);
}

// logind as the system bus offers it, on a bus of the test's own.
class FakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // The replies to the two Can questions, changeable between calls. "challenge" means that
    // logind would ask for authentication first.
    QString canReboot = QStringLiteral("yes");
    QString canPowerOff = QStringLiteral("challenge");
    bool refuse = false;
    QStringList calls;
public Q_SLOTS:
    // The slots are exported under their C++ names, so these names and signatures are the D-Bus
    // interface and must match logind's.
    QString CanReboot() { return canReboot; }
    QString CanPowerOff() { return canPowerOff; }
    // Qt fills in the trailing message parameter itself; a caller sends only the bool, which is
    // logged as 0 or 1.
    void Reboot(bool interactive, const QDBusMessage& message)
    {
        calls << QStringLiteral("Reboot %1").arg(interactive);
        if (!refuse)
            return;
        // Keeps Qt from sending its own empty reply when the slot returns, so that the error sent
        // by hand is the answer to the call.
        message.setDelayedReply(true);
        QDBusConnection::sessionBus().send(message.createErrorReply(
            QStringLiteral("org.freedesktop.login1.NotAllowed"), QStringLiteral("no")));
    }
    void PowerOff(bool interactive) { calls << QStringLiteral("PowerOff %1").arg(interactive); }
};

TEST(LinuxTvSystem, LogindOnAPrivateBus)
{
    // Asked first: outside its own session, merely asking for the session
    // bus on an X display would start one through the display.
    if (qEnvironmentVariableIsEmpty("OMBLA_PRIVATE_BUS"))
        GTEST_SKIP() << "runs inside its own D-Bus session";
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    FakeLogind logind;
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.login1")));
    // Service and object are in place before the system asks anything; the system reaches them
    // through the same session bus.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                   QDBusConnection::ExportAllSlots));
    SystemKit kit;
    LinuxTvSystem system(kit.host, [] { return QDBusConnection::sessionBus(); });
    EXPECT_EQ(run(system.offered()),
              (QList<TvPowerAction>{TvPowerAction::RestartApp, TvPowerAction::RestartComputer}))
        << "offered only on yes";
    // The next call sees the new reply, so the answers must not be kept from one call of offered()
    // to the next.
    logind.canPowerOff = QStringLiteral("yes");
    EXPECT_EQ(run(system.offered()).size(), 3);
    run(system.restartComputer());
    run(system.shutDown());
    EXPECT_EQ(logind.calls, (QStringList{"Reboot 0", "PowerOff 0"})) << "never interactive";
    logind.refuse = true;
    // The error reply comes back to the caller as an exception.
    EXPECT_THROW(run(system.restartComputer()), std::runtime_error);
    run(system.openNetworkSettings());
    EXPECT_TRUE(kit.runner->lines.isEmpty()) << "no network action, no tool";
    // The shared connection outlives this test and logind does not, so the object is taken off the
    // bus while it still exists.
    bus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    bus.unregisterService(QStringLiteral("org.freedesktop.login1"));
}

} // namespace
} // namespace ombla::test

#include "tv_system_test.moc"
