/*
 * Reports the free and total bytes of the volume that holds a folder. Both providers first climb
 * to the nearest existing folder, then ask the system about it; a failure at either step gives
 * nullopt.
 */
#include "core/disk_space.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ombla {

QString nearestExistingFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    // An absolute, cleaned path lets the loop climb one segment at a time: with only /data
    // present, /data/a/b ends at /data.
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!path.isEmpty()) {
        if (QFileInfo(path).isDir())
            return path;
        const QString parent = QFileInfo(path).path();
        // A root is its own parent, so this ends the climb.
        if (parent == path)
            break;
        path = parent;
    }
    return {};
}

QCoro::Task<std::optional<DiskSpace>> LinuxDiskSpaceProvider::query(QString folder)
{
    const QString existing = nearestExistingFolder(folder);
    if (existing.isEmpty())
        co_return std::nullopt;
    const QStorageInfo info(existing);
    if (!info.isValid() || !info.isReady() || info.bytesTotal() <= 0)
        co_return std::nullopt;
    // Available bytes can be fewer than free ones, as file systems may reserve some.
    co_return DiskSpace{info.bytesAvailable(), info.bytesTotal()};
}

#ifdef Q_OS_WIN
QCoro::Task<std::optional<DiskSpace>> WindowsDiskSpaceProvider::query(QString folder)
{
    const QString existing = nearestExistingFolder(folder);
    if (existing.isEmpty())
        co_return std::nullopt;
    ULARGE_INTEGER available{}, total{}, freeAll{};
    const std::wstring path = QDir::toNativeSeparators(existing).toStdWString();
    if (!GetDiskFreeSpaceExW(path.c_str(), &available, &total, &freeAll))
        co_return std::nullopt;
    co_return DiskSpace{static_cast<qint64>(available.QuadPart),
                        static_cast<qint64>(total.QuadPart)};
}
#endif

} // namespace ombla
