/*
 * Sums up one title's download jobs: forTitle counts them and adds up their bytes, and progress
 * turns the two sums into a fraction.
 */
#include "services/local_downloads.h"

#include <algorithm>

namespace ombla {

LocalDownloads LocalDownloads::forTitle(const QList<DownloadJob>& jobs,
                                        std::optional<qint64> titleId)
{
    LocalDownloads out;
    if (!titleId)
        return out;
    for (const DownloadJob& job : jobs) {
        if (job.file.titleId != *titleId)
            continue;
        if (job.status == DownloadStatus::canceled || job.status == DownloadStatus::failed)
            continue;
        ++out.count;
        // Completed jobs count but add no bytes: one finished and one at 30 of 100 bytes give
        // count 2, unfinished 1 and progress 0.3.
        if (job.status == DownloadStatus::completed) {
            if (!out.completedFileId)
                out.completedFileId = job.file.mediaFileId;
            continue;
        }
        ++out.unfinished;
        out.bytesDone += job.bytesDone;
        out.bytesTotal += job.file.size;
    }
    return out;
}

double LocalDownloads::progress() const
{
    if (bytesTotal < 1)
        return 0.0;
    return std::clamp(double(bytesDone) / double(bytesTotal), 0.0, 1.0);
}

} // namespace ombla

#include "moc_local_downloads.cpp"
