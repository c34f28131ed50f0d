#pragma once

#include <QMetaType>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The app's own version and build number as packaged.
struct PackageFacts
{
    QString version;
    QString buildNumber;
};

// What Windows says about itself (the registry's CurrentVersion key and
// the computer name).
struct WindowsFacts
{
    QString computerName;
    QString productName;
    int buildNumber = 0;
    QString displayVersion;
};

// Where the device facts come from. Every source may fail (throw or give
// nothing); tests replace them, the app uses system().
struct DeviceSources
{
    std::function<std::optional<PackageFacts>()> package;
    // Nothing on other systems than Windows.
    std::function<std::optional<WindowsFacts>()> windows;
    std::function<QString()> hostName;
    std::function<QString()> osVersion;
    QString platform;

    static DeviceSources system();
};

// Facts about this machine and this app, sent to the server and logged.
// The default value is what the registry serves before start-up loaded the
// real facts.
struct DeviceInfo
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString platform MEMBER platform)
    Q_PROPERTY(QString osVersion MEMBER osVersion)
    Q_PROPERTY(QString appVersion MEMBER appVersion)
    Q_PROPERTY(QString build MEMBER build)
public:
    QString name = QStringLiteral("Ombla device");
    QString platform = QStringLiteral("windows");
    QString osVersion = QStringLiteral("unknown");
    QString appVersion = QStringLiteral("1.0.0");
    QString build;

    // The facts of the running machine. Never fails: a source that fails
    // leaves its fields at their defaults.
    static QCoro::Task<DeviceInfo> load();
    static DeviceInfo loadFrom(const DeviceSources& sources);

    bool operator==(const DeviceInfo&) const = default;
};

// "linux" or "windows": the system this build runs on.
QString currentPlatform();

// A Windows product name with the display version, where a build of 22000
// or later names itself Windows 11 although its product name still says
// Windows 10.
QString windowsOsVersion(const WindowsFacts& facts);

} // namespace ombla
