#pragma once

// The few operating-system actions a couch user needs: restart the app in
// TV mode, restart or shut down the computer, open the network settings,
// start in TV mode at login, and move the window to another screen.

#include "core/json.h"
#include "core/window_control.h"
#include "registry/registry.h"

#include <QList>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QSysInfo>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QDBusConnection;

namespace ombla {

// Hardware video decoding choices; the JSON form is the name.
enum class HwdecMode { Auto, Copy, Off };
namespace hwdecMode {
QString name(HwdecMode mode);
QString label(HwdecMode mode);
// The mode of that name; Auto for anything else (absent, not text).
HwdecMode parse(const Json& value);
} // namespace hwdecMode

// Another screen the window can move to.
struct TvDisplay
{
    QString name;
    QRect rect;
    bool operator==(const TvDisplay&) const = default;
};

// The actions of the power menu.
enum class TvPowerAction { RestartApp, RestartComputer, ShutDown, NetworkSettings };

// Child processes as the system actions start them: a program and its
// arguments as a list, never through a shell.
class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;
    // Runs to the end; throws std::runtime_error when it cannot start.
    virtual QCoro::Task<void> run(QString program, QStringList arguments) = 0;
    // Starts a process that outlives this one: its process id, or none
    // when it cannot start.
    virtual std::optional<qint64> startDetached(QString program, QStringList arguments,
                                                QProcessEnvironment environment) = 0;
};

class QtProcessRunner final : public ProcessRunner
{
public:
    QCoro::Task<void> run(QString program, QStringList arguments) override;
    std::optional<qint64> startDetached(QString program, QStringList arguments,
                                        QProcessEnvironment environment) override;
};

// What the system actions need of this process and its window.
struct TvSystemHost
{
    std::shared_ptr<ProcessRunner> runner;
    // The program to start again: the running executable, or on Linux the
    // AppImage it runs from.
    std::function<QString()> executable;
    std::function<QString(const char*)> env;
    // Ends this process with the code once the new copy started.
    std::function<void(int)> exit;
    std::shared_ptr<WindowControl> window;
    // The screens in the platform's order: name, full and visible rectangle.
    struct Screen
    {
        QString name;
        QRect geometry;
        QRect available;
    };
    std::function<QList<Screen>()> screens;
    std::function<std::optional<QRect>()> windowBounds;
    std::function<void(QRect)> setWindowBounds;
};

// The default host: this process, QGuiApplication's screens, the main window.
TvSystemHost desktopTvSystemHost(std::shared_ptr<WindowControl> window);

class TvSystem
{
public:
    // The new copy's environment holds this set to "1": it waits for this
    // one to let go of the support folder instead of handing over to it.
    static constexpr const char* kRestartWaitEnv = "OMBLA_RESTART_WAIT";

    explicit TvSystem(TvSystemHost host);
    virtual ~TvSystem() = default;

    // The power actions this device can do, in menu order.
    virtual QCoro::Task<QList<TvPowerAction>> offered() = 0;
    // Starts this program again with "--tv" and ends this process; a copy
    // that cannot start throws and this one keeps running. The new copy's
    // process id.
    QCoro::Task<qint64> restartApp();
    virtual QCoro::Task<void> restartComputer() = 0;
    virtual QCoro::Task<void> shutDown() = 0;
    // Never fails; a failure is logged.
    virtual QCoro::Task<void> openNetworkSettings() = 0;
    virtual QCoro::Task<void> setOpenAtLogin(bool on) = 0;

    // The screens the window is not on (none with fewer than two).
    QList<TvDisplay> otherDisplays() const;
    // Full screen on that display; failures end the steps silently.
    QCoro::Task<void> moveTo(TvDisplay display);

protected:
    TvSystemHost m_host;
};

// Windows: shutdown, cmd and reg from %SystemRoot%\System32, the Run key
// value "Ombla TV".
class WindowsTvSystem final : public TvSystem
{
public:
    using TvSystem::TvSystem;
    static constexpr const char* kRunKey =
        "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    static constexpr const char* kRunValue = "Ombla TV";

    // "<SystemRoot>\System32\<name>.exe" (C:\Windows without SystemRoot).
    QString tool(const QString& name) const;
    QCoro::Task<QList<TvPowerAction>> offered() override;
    QCoro::Task<void> restartComputer() override;
    QCoro::Task<void> shutDown() override;
    QCoro::Task<void> openNetworkSettings() override;
    QCoro::Task<void> setOpenAtLogin(bool on) override;
};

// Linux: restart and shut down through logind on the system bus, offered
// only where it answers "yes"; no network action; open at login through
// the XDG autostart folder.
class LinuxTvSystem final : public TvSystem
{
public:
    static constexpr const char* kAutostartFile = "ombla-tv.desktop";

    // bus: the system bus, or the test's own.
    LinuxTvSystem(TvSystemHost host, std::function<QDBusConnection()> bus);

    // The autostart folder: $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
    QString autostartPath() const;
    // The desktop entry that starts this program in TV mode.
    QByteArray autostartEntry() const;

    QCoro::Task<QList<TvPowerAction>> offered() override;
    QCoro::Task<void> restartComputer() override;
    QCoro::Task<void> shutDown() override;
    QCoro::Task<void> openNetworkSettings() override;
    QCoro::Task<void> setOpenAtLogin(bool on) override;

private:
    QCoro::Task<bool> _can(QString method);
    QCoro::Task<void> _call(QString method);
    std::function<QDBusConnection()> m_bus;
};

// The system of the platform this runs on, picked at run time.
std::shared_ptr<TvSystem> buildTvSystem(reg::Ref& ref);
extern const reg::ValueProvider<std::shared_ptr<TvSystem>> tvSystemProvider;

// The Linux television build: Linux with OMBLA_LINUX_TV set to "1"; never
// on Windows.
bool isLinuxTv(const QString& kernel, const std::function<QString(const char*)>& env);
extern const reg::ValueProvider<bool> linuxTvProvider;

} // namespace ombla
