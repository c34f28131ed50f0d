/*
 * Turns a job's state into the short texts shown to the user and decides whether a partial file
 * holds enough data to start playing. The functions keep no state: their results depend only on
 * their arguments.
 */
#include "downloads/download_status.h"

#include <algorithm>
#include <cmath>

namespace ombla {

QString statusLabel(const DownloadJob& job)
{
    // Worked out once for the two labels that use it: a progress of 0.497 gives 49.
    const int percent = static_cast<int>(std::floor(job.progress() * 100.0));
    switch (job.status) {
    case DownloadStatus::queued:
        return QStringLiteral("Queued");
    case DownloadStatus::downloading:
        return QStringLiteral("Downloading %1%").arg(percent);
    case DownloadStatus::paused:
        if (job.errorCode == QLatin1String("auth"))
            return QStringLiteral("Paused · sign in again");
        if (job.errorCode == QLatin1String("disk_full"))
            return QStringLiteral("Paused · disk full");
        return QStringLiteral("Paused · %1%").arg(percent);
    case DownloadStatus::waiting:
        return QStringLiteral("Waiting for connection…");
    case DownloadStatus::failed:
        return QStringLiteral("Download failed");
    case DownloadStatus::completed:
        return QStringLiteral("Downloaded");
    case DownloadStatus::canceled:
        return QStringLiteral("Canceled");
    }
    // The switch has no default, so compilers can warn when a status is added without a label;
    // only a value outside the listed ones gets here.
    return {};
}

bool canPlayWhileDownloading(const DownloadJob& job, bool tailAvailable, qint64 contiguousBytes,
                             double positionS)
{
    if (job.status == DownloadStatus::completed)
        return true;
    if (!job.file.durationS)
        return false;
    const double duration = *job.file.durationS;
    const qint64 size = job.file.size;
    // Written as a negated comparison so that a NaN duration is refused as well.
    if (!(duration > 0) || size <= 0)
        return false;
    if (!tailAvailable)
        return false;
    // Assumes bytes are spread evenly over time. At 600 s of a 3600 s file the share is 900 / 3600
    // = 0.25, so a file of 4,000,000,000 bytes needs its first 1,000,000,000. In the last five
    // minutes the clamp gives 1.0, and the whole file is needed.
    const double share = std::clamp((positionS + 300.0) / duration, 0.0, 1.0);
    return share * static_cast<double>(size) <= static_cast<double>(contiguousBytes);
}

QString downloadQueuedMessage(bool online, const QString& name)
{
    if (online)
        return QStringLiteral("Downloading %1").arg(name);
    return QStringLiteral("%1 will start downloading when you're back online.").arg(name);
}

} // namespace ombla
