/*
 * Finds the free and total bytes of a folder's volume, blocking while it reads the file system
 * even when called through the coroutine.
 */
#include "downloads/disk_space.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace ombla {

std::optional<DiskSpace> VolumeDiskSpaceProvider::querySync(const QString& folder)
{
    // An empty path would otherwise resolve to the working directory.
    if (folder.isEmpty())
        return std::nullopt;
    QFileInfo at(QDir::cleanPath(QDir(folder).absolutePath()));
    while (!at.exists()) {
        const QString parent = at.absolutePath();
        // A root is its own parent: without this a missing drive would loop for ever.
        if (parent == at.absoluteFilePath())
            return std::nullopt;
        at = QFileInfo(parent);
    }
    const QStorageInfo volume(at.absoluteFilePath());
    if (!volume.isValid() || !volume.isReady())
        return std::nullopt;
    return DiskSpace{volume.bytesAvailable(), volume.bytesTotal()};
}

QCoro::Task<std::optional<DiskSpace>> VolumeDiskSpaceProvider::query(QString folder)
{
    co_return querySync(folder);
}

} // namespace ombla
