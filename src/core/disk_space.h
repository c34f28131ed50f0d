#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

struct DiskSpace
{
    qint64 free = 0;  // bytes available to the app
    qint64 total = 0; // bytes of the volume
    bool operator==(const DiskSpace&) const = default;
};

// Free and total space of a folder's volume, asked of the nearest folder
// that exists (a download folder may not be made yet); none on failure.
class DiskSpaceProvider
{
public:
    virtual ~DiskSpaceProvider() = default;
    virtual QCoro::Task<std::optional<DiskSpace>> query(QString folder) = 0;
};

// The folder itself when it exists, else its nearest existing ancestor;
// empty when nothing on the way exists.
QString nearestExistingFolder(const QString& folder);

// Through the file-system statistics Qt reads (statvfs on Linux).
class LinuxDiskSpaceProvider final : public DiskSpaceProvider
{
public:
    QCoro::Task<std::optional<DiskSpace>> query(QString folder) override;
};

#ifdef Q_OS_WIN
// GetDiskFreeSpaceExW, which counts the caller's quota.
class WindowsDiskSpaceProvider final : public DiskSpaceProvider
{
public:
    QCoro::Task<std::optional<DiskSpace>> query(QString folder) override;
};
#endif

} // namespace ombla
