/*
 * Gathers the facts of the running installation once, in current(), and answers questions from
 * that copy. The queries read only the stored fields, so later changes to the environment or the
 * disk don't show.
 */
#include "core/linux_host.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSysInfo>

namespace ombla {

LinuxHost LinuxHost::current()
{
    LinuxHost host;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        host.environment.insert(key, env.value(key));
    // The resolved path, so a symlink in /usr/bin still counts as /opt/ombla.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // Without a resolved path the application object is asked, if there is one; otherwise the path
    // stays empty.
    host.executable = exe.isEmpty() && qApp ? QCoreApplication::applicationFilePath() : exe;
    host.dpkgListed = QFileInfo::exists(QString::fromLatin1(kDpkgList));
    host.runtimeVersion = QSysInfo::buildAbi();
    return host;
}

std::optional<QString> LinuxHost::nonEmpty(const char* name) const
{
    const auto it = environment.constFind(QString::fromLatin1(name));
    // A variable set to an empty text counts as unset.
    if (it == environment.cend() || it->isEmpty())
        return std::nullopt;
    return *it;
}

LinuxPackage LinuxHost::package() const
{
    // An exact "appimage" or "deb" overrides detection; any other value, such as "Deb", falls
    // through to it.
    const QString chosen = environment.value(QStringLiteral("OMBLA_PACKAGE"));
    if (chosen == QLatin1String("appimage"))
        return LinuxPackage::AppImage;
    if (chosen == QLatin1String("deb"))
        return LinuxPackage::Deb;
    if (appImagePath())
        return LinuxPackage::AppImage;
    // Both conditions are needed: a copy run from another folder is a Bundle even while the
    // package is installed. The closing slash keeps /opt/ombla-old/ from matching.
    if (dpkgListed && executable.startsWith(QLatin1String("/opt/ombla/")))
        return LinuxPackage::Deb;
    return LinuxPackage::Bundle;
}

std::optional<QString> LinuxHost::appImagePath() const
{
    return nonEmpty("APPIMAGE");
}

QString LinuxHost::arch() const
{
    // "x86_64-little_endian-lp64" matches neither name and gives x64, as does an empty text.
    const QString text = runtimeVersion.toLower();
    if (text.contains(QLatin1String("arm64")) || text.contains(QLatin1String("aarch64")))
        return QStringLiteral("arm64");
    return QStringLiteral("x64");
}

std::optional<QString> LinuxHost::localBox() const
{
    return nonEmpty("OMBLA_LOCAL_BOX");
}

} // namespace ombla
