/*
 * Gives TV mode its system actions by building command lines for Windows tools, calling logind
 * over D-Bus on Linux, and writing the files or registry values behind start at login. What
 * touches the process, its screens or its window goes through the functions in TvSystemHost;
 * desktopTvSystemHost fills them in, and the TvSystem classes keep them in m_host. buildTvSystem
 * picks the platform class at run time, and callers ask offered() before showing an action.
 * Restart and shutdown errors travel to the caller as exceptions, while failures of the login
 * setting end up in the log.
 */
#include "tv/tv_system.h"

#include "core/app_log.h"
#include "state/window_control_entry.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSaveFile>
#include <QScreen>
#include <QWindow>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace ombla {

namespace {

const QString kTvSystemLog = QStringLiteral("tv");
// Longest wait for a started tool to end; after these 60 seconds run() kills it, so a hanging tool
// cannot hold up the awaiting caller forever.
constexpr int kToolLimitMs = 60'000;
// Pixels taken off each side of the target rectangle in moveTo, so the window lies well inside
// that screen before it goes full screen.
constexpr int kMoveMargin = 40;

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kLogin1Manager = QStringLiteral("org.freedesktop.login1.Manager");

// what() is read as UTF-8 because the errors thrown here are made with toStdString(), which writes
// UTF-8; translated system messages keep their letters.
QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// The Exec value of a desktop entry for one program argument: quoted, with
// the characters the quoting reserves escaped, then the backslashes and
// percent signs the file format itself reserves.
QString desktopExecArgument(const QString& argument)
{
    // Two layers of escaping, inner one first. A path /opt/a$b becomes "/opt/a\$b" with its
    // quotes, and then "/opt/a\\$b" in the file; a literal backslash ends up as four.
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Has to follow the loop above, since the backslashes added there need doubling too. The other
    // way round, a reader of the file would strip them while undoing the file format's own
    // escapes.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A single percent sign would be read as the start of a field code such as %f; 100% is
    // therefore written as 100%%.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

} // namespace

// ---- hardware decoding ---------------------------------------------------------

QString hwdecMode::name(HwdecMode mode)
{
    switch (mode) {
    case HwdecMode::Copy:
        return QStringLiteral("copy");
    case HwdecMode::Off:
        return QStringLiteral("off");
    case HwdecMode::Auto:
        break;
    }
    return QStringLiteral("auto");
}

QString hwdecMode::label(HwdecMode mode)
{
    switch (mode) {
    case HwdecMode::Copy:
        return QStringLiteral("Compatible (copy back)");
    case HwdecMode::Off:
        return QStringLiteral("Off (software)");
    case HwdecMode::Auto:
        break;
    }
    return QStringLiteral("Automatic");
}

HwdecMode hwdecMode::parse(const Json& value)
{
    // Compares with name() instead of a second list of texts, so writing and reading a mode cannot
    // drift apart. The match is exact: "copy" gives Copy, while "Copy" falls through to Auto.
    for (HwdecMode m : {HwdecMode::Auto, HwdecMode::Copy, HwdecMode::Off}) {
        if (value.is_string() && value.get<std::string>() == name(m).toStdString())
            return m;
    }
    return HwdecMode::Auto;
}

// ---- processes ---------------------------------------------------------------------

QCoro::Task<void> QtProcessRunner::run(QString program, QStringList arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    auto started = qCoro(*process).start();
    // Only a failed start throws. The exit code is not read, so a tool that starts and then
    // reports an error ends this task normally.
    if (!co_await std::move(started))
        throw std::runtime_error(process->errorString().toStdString());
    auto finished = qCoro(*process).waitForFinished(kToolLimitMs);
    // False here means the time limit passed. The tool is killed and the task still ends without
    // an exception.
    if (!co_await std::move(finished))
        process->kill();
}

std::optional<qint64> QtProcessRunner::startDetached(QString program, QStringList arguments,
                                                     QProcessEnvironment environment)
{
    // A local object is enough: it only carries the settings, and a detached child does not end
    // with it.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return std::nullopt;
    return pid;
}

TvSystemHost desktopTvSystemHost(std::shared_ptr<WindowControl> window)
{
    TvSystemHost host;
    host.runner = std::make_shared<QtProcessRunner>();
    host.env = [](const char* name) { return qEnvironmentVariable(name); };
    // Captures a copy of env, not a reference to host, because the lambda lives on after this
    // function's local is gone.
    host.executable = [env = host.env]() {
        // An AppImage runs from a mount that goes with this process; the
        // image itself is what starts again.
        const QString image = env("APPIMAGE");
        return image.isEmpty() ? QCoreApplication::applicationFilePath() : image;
    };
    host.exit = [](int code) { QCoreApplication::exit(code); };
    host.window = std::move(window);
    host.screens = []() {
        QList<TvSystemHost::Screen> out;
        for (QScreen* s : QGuiApplication::screens())
            out.push_back({s->name(), s->geometry(), s->availableGeometry()});
        return out;
    };
    // None without a main window, which otherDisplays() takes as "nowhere to move from" and
    // answers with an empty list.
    host.windowBounds = []() -> std::optional<QRect> {
        if (QWindow* w = mainWindow())
            return w->geometry();
        return std::nullopt;
    };
    host.setWindowBounds = [](QRect r) {
        if (QWindow* w = mainWindow())
            w->setGeometry(r);
    };
    return host;
}

// ---- shared -----------------------------------------------------------------------

TvSystem::TvSystem(TvSystemHost host) : m_host(std::move(host)) {}

QCoro::Task<qint64> TvSystem::restartApp()
{
    // Starts from the full current environment because the child gets exactly this set; with the
    // marker alone it would lose PATH, HOME and the display variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRestartWaitEnv), QStringLiteral("1"));
    const QString program = m_host.executable();
    const auto pid = m_host.runner->startDetached(program, {QStringLiteral("--tv")}, env);
    // Checked before exit is called, so a failed start leaves the user with the running app
    // instead of none.
    if (!pid)
        throw std::runtime_error("the app could not be started again");
    appLog().info(kTvSystemLog, QStringLiteral("restarting the app"));
    // With the desktop host this only tells the event loop to stop, so the line after it still
    // runs and the caller gets the process id.
    m_host.exit(0);
    co_return *pid;
}

QList<TvDisplay> TvSystem::otherDisplays() const
{
    QList<TvDisplay> out;
    try {
        const auto screens = m_host.screens ? m_host.screens() : QList<TvSystemHost::Screen>{};
        if (screens.size() < 2)
            return {};
        const auto bounds = m_host.windowBounds ? m_host.windowBounds() : std::nullopt;
        if (!bounds)
            return {};
        // The centre in whole pixels, halves rounded down as the platform does.
        const QPoint centre(bounds->x() + bounds->width() / 2, bounds->y() + bounds->height() / 2);
        for (const auto& s : screens) {
            // Example for the test below: with two 1920-wide screens side by side, a window at x
            // 960 and 1920 wide has its centre at 1920. That is outside the left screen and inside
            // the right one, so only the left one is listed.
            const QRect visible = s.available.isValid() ? s.available : s.geometry;
            // Left and top inclusive, right and bottom exclusive.
            const bool on =
                centre.x() >= visible.left() && centre.x() < visible.left() + visible.width() &&
                centre.y() >= visible.top() && centre.y() < visible.top() + visible.height();
            if (on)
                continue;
            out.push_back({s.name.isEmpty() ? QStringLiteral("Other screen") : s.name, visible});
        }
    } catch (...) {
        // Entries collected before the exception are dropped as well; the caller gets a complete
        // list or an empty one.
        return {};
    }
    return out;
}

QCoro::Task<void> TvSystem::moveTo(TvDisplay display)
{
    try {
        // The steps below can suspend, and m_host is read again after the first wait, so this
        // TvSystem must outlive the task.
        auto window = m_host.window;
        // Full screen is left first so that the new bounds apply to a normal window, and entered
        // again last, once the window lies on the target screen.
        if (window && co_await window->isFullScreen())
            co_await window->setFullScreen(false);
        // A display at 1920,0 of 1920 by 1080 gives a window at 1960,40 of 1840 by 1000.
        if (m_host.setWindowBounds)
            m_host.setWindowBounds(
                display.rect.adjusted(kMoveMargin, kMoveMargin, -kMoveMargin, -kMoveMargin));
        if (window)
            co_await window->setFullScreen(true);
    } catch (...) {
    }
}

// ---- Windows -----------------------------------------------------------------------

QString WindowsTvSystem::tool(const QString& name) const
{
    // The full path keeps the choice of program independent of PATH.
    QString root = m_host.env ? m_host.env("SystemRoot") : QString();
    if (root.isEmpty())
        root = QStringLiteral("C:\\Windows");
    // Avoids a doubled separator: "D:\Win\" and "D:\Win" both lead to "D:\Win\System32\...".
    while (root.endsWith(QLatin1Char('\\')))
        root.chop(1);
    return root + QStringLiteral("\\System32\\") + name + QStringLiteral(".exe");
}

QCoro::Task<QList<TvPowerAction>> WindowsTvSystem::offered()
{
    co_return QList<TvPowerAction>{TvPowerAction::RestartApp, TvPowerAction::RestartComputer,
                                   TvPowerAction::ShutDown, TvPowerAction::NetworkSettings};
}

QCoro::Task<void> WindowsTvSystem::restartComputer()
{
    // The zero after /t removes the tool's countdown. A tool that cannot start throws through to
    // the caller, unlike in openNetworkSettings().
    co_await m_host.runner->run(tool(QStringLiteral("shutdown")),
                                {QStringLiteral("/r"), QStringLiteral("/t"), QStringLiteral("0")});
}

QCoro::Task<void> WindowsTvSystem::shutDown()
{
    co_await m_host.runner->run(tool(QStringLiteral("shutdown")),
                                {QStringLiteral("/s"), QStringLiteral("/t"), QStringLiteral("0")});
}

QCoro::Task<void> WindowsTvSystem::openNetworkSettings()
{
    std::optional<QString> failure;
    try {
        // "start" is built into cmd and has no executable of its own, hence the detour; it opens
        // the settings page registered for the ms-settings address.
        co_await m_host.runner->run(
            tool(QStringLiteral("cmd")),
            {QStringLiteral("/c"), QStringLiteral("start"), QStringLiteral("ms-settings:network")});
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (failure)
        appLog().warn(kTvSystemLog, QStringLiteral("network settings failed"),
                      Json{{"error", json::str(*failure)}});
}

QCoro::Task<void> WindowsTvSystem::setOpenAtLogin(bool on)
{
    const QString key = QString::fromLatin1(kRunKey);
    const QString value = QString::fromLatin1(kRunValue);
    QStringList arguments;
    if (on) {
        // The quotes keep a path with spaces together as the program, and --tv stays outside them
        // as its argument.
        const QString data = QLatin1Char('"') + m_host.executable() + QStringLiteral("\" --tv");
        // /f overwrites an existing value without asking, so switching on twice just refreshes the
        // path; a prompt would have nobody to answer it.
        arguments = {QStringLiteral("add"), key,
                     QStringLiteral("/v"),  value,
                     QStringLiteral("/t"),  QStringLiteral("REG_SZ"),
                     QStringLiteral("/d"),  data,
                     QStringLiteral("/f")};
    } else {
        // /v limits the deletion to this one value. Without it, reg would delete the whole Run key
        // with the entries of other programs.
        arguments = {QStringLiteral("delete"), key, QStringLiteral("/v"), value,
                     QStringLiteral("/f")};
    }
    std::optional<QString> failure;
    try {
        co_await m_host.runner->run(tool(QStringLiteral("reg")), arguments);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (failure)
        appLog().warn(kTvSystemLog, QStringLiteral("open at login failed"),
                      Json{{"error", json::str(*failure)}});
}

// ---- Linux -------------------------------------------------------------------------

LinuxTvSystem::LinuxTvSystem(TvSystemHost host, std::function<QDBusConnection()> bus)
    : TvSystem(std::move(host)), m_bus(std::move(bus))
{}

QCoro::Task<bool> LinuxTvSystem::_can(QString method)
{
    QDBusConnection bus = m_bus();
    if (!bus.isConnected())
        co_return false;
    // The Can... methods take no arguments and only ask; nothing is restarted or shut down by this
    // call.
    auto call = bus.asyncCall(
        QDBusMessage::createMethodCall(kLogin1, kLogin1Path, kLogin1Manager, std::move(method)));
    QDBusPendingCallWatcher watcher(call);
    // Waits only for a reply still on its way; a call that has already finished or failed is read
    // at once.
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    QDBusPendingReply<QString> reply = watcher;
    // logind can also answer "challenge", meaning a password would be needed. That counts as no,
    // because _call() does not allow interactive authorization.
    co_return !reply.isError() && reply.value() == QLatin1String("yes");
}

QCoro::Task<void> LinuxTvSystem::_call(QString method)
{
    QDBusConnection bus = m_bus();
    if (!bus.isConnected())
        throw std::runtime_error("the system bus is not reachable");
    QDBusMessage message =
        QDBusMessage::createMethodCall(kLogin1, kLogin1Path, kLogin1Manager, std::move(method));
    // Not interactive: a couch has nobody to type a password.
    message << false;
    auto call = bus.asyncCall(message);
    QDBusPendingCallWatcher watcher(call);
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    // A refusal by logind arrives as an error reply, and throwing passes its text on to the
    // caller.
    if (watcher.isError())
        throw std::runtime_error(watcher.error().message().toStdString());
}

QCoro::Task<QList<TvPowerAction>> LinuxTvSystem::offered()
{
    // Restarting the app needs no bus, so it is offered even when both questions below come back
    // false.
    QList<TvPowerAction> out{TvPowerAction::RestartApp};
    if (co_await _can(QStringLiteral("CanReboot")))
        out.push_back(TvPowerAction::RestartComputer);
    if (co_await _can(QStringLiteral("CanPowerOff")))
        out.push_back(TvPowerAction::ShutDown);
    co_return out;
}

QCoro::Task<void> LinuxTvSystem::restartComputer()
{
    co_await _call(QStringLiteral("Reboot"));
}

QCoro::Task<void> LinuxTvSystem::shutDown()
{
    co_await _call(QStringLiteral("PowerOff"));
}

QCoro::Task<void> LinuxTvSystem::openNetworkSettings()
{
    // Not offered here: desktops name their network settings differently.
    co_return;
}

QString LinuxTvSystem::autostartPath() const
{
    QString config = m_host.env ? m_host.env("XDG_CONFIG_HOME") : QString();
    // A relative XDG_CONFIG_HOME is treated as unset, as the XDG base directory rules demand;
    // otherwise the entry would depend on the working directory.
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        const QString home = m_host.env ? m_host.env("HOME") : QString();
        config = (home.isEmpty() ? QDir::homePath() : home) + QStringLiteral("/.config");
    }
    return config + QStringLiteral("/autostart/") + QString::fromLatin1(kAutostartFile);
}

QByteArray LinuxTvSystem::autostartEntry() const
{
    // Only the program is quoted. /opt/My App/ombla gives "/opt/My App/ombla" --tv, two separate
    // arguments.
    const QString exec = desktopExecArgument(m_host.executable()) + QStringLiteral(" --tv");
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Ombla TV\n"
                          "Exec=%1\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec)
        .toUtf8();
}

QCoro::Task<void> LinuxTvSystem::setOpenAtLogin(bool on)
{
    const QString path = autostartPath();
    QString failure;
    if (on) {
        // The result is not needed here: if the folder is still missing, opening the file below
        // fails and supplies the message.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        // QSaveFile puts the new content in place only at commit(), so a failed write leaves an
        // earlier entry as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(autostartEntry()) < 0 || !file.commit())
            failure = file.errorString();
    } else if (QFile::exists(path) && !QFile::remove(path)) {
        // Reached only when the file exists and cannot be removed; switching off with no entry
        // present is already done and logs nothing.
        failure = QStringLiteral("the autostart entry could not be removed");
    }
    if (!failure.isEmpty())
        appLog().warn(kTvSystemLog, QStringLiteral("open at login failed"),
                      Json{{"error", json::str(failure)}});
    co_return;
}

// ---- registry entries ----------------------------------------------------------------

std::shared_ptr<TvSystem> buildTvSystem(reg::Ref& ref)
{
    auto host = desktopTvSystemHost(ref.watch(windowControlProvider));
    // Every kernel other than Windows gets the logind and XDG version.
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        return std::make_shared<WindowsTvSystem>(std::move(host));
    // The bus is passed as a function and asked for on each call, so building the system opens no
    // connection.
    return std::make_shared<LinuxTvSystem>(std::move(host),
                                           []() { return QDBusConnection::systemBus(); });
}

bool isLinuxTv(const QString& kernel, const std::function<QString(const char*)>& env)
{
    // The variable is read only on a Linux kernel, and must be exactly "1"; "true" or an unset
    // variable gives false.
    return kernel == QLatin1String("linux") && env("OMBLA_LINUX_TV") == QLatin1String("1");
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<TvSystem>> tvSystemProvider("tvSystemProvider",
                                                                     buildTvSystem);

const reg::ValueProvider<bool> linuxTvProvider("linuxTvProvider", [](reg::Ref&) {
    return isLinuxTv(QSysInfo::kernelType(), [](const char* n) { return qEnvironmentVariable(n); });
});

} // namespace ombla
