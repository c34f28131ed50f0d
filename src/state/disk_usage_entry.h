#pragma once

#include "core/disk_space.h"
#include "registry/registry.h"

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// How often the download drive's figures are read again while watched.
inline constexpr qint64 kDiskUsageRefreshMs = 30'000;

// The download folder: the one the preferences name, else the default.
QString effectiveDownloadDir(const QString& prefsDownloadDir);

// Free and total bytes of the download folder's drive (none when it cannot
// be read). It follows the folder in the preferences and, while anything
// watches it, reads the drive again every 30 s.
QCoro::Task<std::optional<DiskSpace>> loadDiskUsage(reg::Ref ref);
extern const reg::AsyncProvider<std::optional<DiskSpace>> diskUsageProvider;

} // namespace ombla
