#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace ombla {

// How the Linux app was installed.
enum class LinuxPackage { AppImage, Deb, Bundle };

// The facts of a Linux installation, for the update feed (which asset to
// fetch) and the travel-box badge. A plain value: tests fill the fields,
// the app takes them with current().
struct LinuxHost
{
    QHash<QString, QString> environment;
    // The full path of the running executable.
    QString executable;
    // Whether the Debian package list of the app exists.
    bool dpkgListed = false;
    // The runtime's version text; it names the architecture the app was
    // built for (such as "arm64-little_endian-lp64").
    QString runtimeVersion;

    static constexpr const char* kDpkgList = "/var/lib/dpkg/info/ombla.list";

    static LinuxHost current();

    LinuxPackage package() const;
    // The AppImage file the app runs from, when APPIMAGE names one.
    std::optional<QString> appImagePath() const;
    // "arm64" or "x64".
    QString arch() const;
    // The address of a travel box running on this machine, from
    // OMBLA_LOCAL_BOX.
    std::optional<QString> localBox() const;

private:
    std::optional<QString> nonEmpty(const char* name) const;
};

} // namespace ombla
