/*
 * Gathers facts about the machine and the app from replaceable sources and lays them over the
 * defaults of DeviceInfo. load() passes the real sources of DeviceSources::system() to loadFrom(),
 * which calls them through guards, so one that throws or yields nothing leaves its fields at their
 * defaults. Windows facts, when present, take the place of both the host name and the OS version
 * source.
 */
#include "core/device_info.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSysInfo>

namespace ombla {

namespace {

// An unset function, one that throws and one that gives nothing all end as nullopt, so loadFrom()
// has a single case to handle.
template <typename T> std::optional<T> _tryOptional(const std::function<std::optional<T>()>& source)
{
    if (!source)
        return std::nullopt;
    try {
        return source();
    } catch (...) {
        return std::nullopt;
    }
}

QString _tryText(const std::function<QString()>& source)
{
    if (!source)
        return {};
    try {
        return source().trimmed();
    } catch (...) {
        return {};
    }
}

std::optional<PackageFacts> _systemPackage()
{
    PackageFacts facts;
    facts.version = QCoreApplication::applicationVersion();
#ifdef OMBLA_APP_VERSION
    // The version Qt reports wins; the build's define only fills a gap.
    if (facts.version.isEmpty())
        facts.version = QStringLiteral(OMBLA_APP_VERSION);
#endif
#ifdef OMBLA_APP_BUILD
    facts.buildNumber = QStringLiteral(OMBLA_APP_BUILD);
#endif
    return facts;
}

std::optional<WindowsFacts> _systemWindows()
{
#ifdef Q_OS_WIN
    QSettings key(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
        QSettings::NativeFormat);
    WindowsFacts facts;
    facts.computerName = QSysInfo::machineHostName();
    facts.productName = key.value(QStringLiteral("ProductName")).toString();
    // Missing or non-numeric text becomes 0 here, which keeps windowsOsVersion() from renaming the
    // product.
    facts.buildNumber = key.value(QStringLiteral("CurrentBuildNumber")).toString().toInt();
    facts.displayVersion = key.value(QStringLiteral("DisplayVersion")).toString();
    // Without a product name the whole set counts as absent, computer name included, so loadFrom()
    // turns to the other two sources.
    if (facts.productName.isEmpty())
        return std::nullopt;
    return facts;
#else
    return std::nullopt;
#endif
}

} // namespace

QString currentPlatform()
{
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

DeviceSources DeviceSources::system()
{
    DeviceSources s;
    s.package = _systemPackage;
    s.windows = _systemWindows;
    s.hostName = [] { return QSysInfo::machineHostName(); };
    s.osVersion = [] { return QSysInfo::prettyProductName(); };
    s.platform = currentPlatform();
    return s;
}

QString windowsOsVersion(const WindowsFacts& facts)
{
    QString product = facts.productName;
    const QString ten = QStringLiteral("Windows 10");
    // "Windows 10 Pro" with build 22631 and "23H2" becomes "Windows 11 Pro 23H2".
    if (facts.buildNumber >= 22000) {
        const auto at = product.indexOf(ten);
        if (at >= 0)
            product.replace(at, ten.size(), QStringLiteral("Windows 11"));
    }
    // Trimming drops the joining space when the display version is empty.
    return (product + QLatin1Char(' ') + facts.displayVersion).trimmed();
}

DeviceInfo DeviceInfo::loadFrom(const DeviceSources& sources)
{
    DeviceInfo info;
    if (!sources.platform.isEmpty())
        info.platform = sources.platform;

    if (auto package = _tryOptional(sources.package)) {
        if (!package->version.isEmpty())
            info.appVersion = package->version;
        info.build = package->buildNumber;
    }

    QString name;
    QString os;
    if (auto windows = _tryOptional(sources.windows)) {
        // A blank computer name keeps the default; hostName is not asked then.
        name = windows->computerName.trimmed();
        os = windowsOsVersion(*windows);
    } else {
        name = _tryText(sources.hostName);
        os = _tryText(sources.osVersion);
    }
    if (!name.isEmpty())
        info.name = name;
    if (!os.isEmpty())
        info.osVersion = os;
    return info;
}

QCoro::Task<DeviceInfo> DeviceInfo::load()
{
    try {
        co_return loadFrom(DeviceSources::system());
    } catch (...) {
        DeviceInfo fallback;
        fallback.platform = currentPlatform();
        co_return fallback;
    }
}

} // namespace ombla

#include "moc_device_info.cpp"
