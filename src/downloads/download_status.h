#pragma once

#include "downloads/download_job.h"

#include <QString>

namespace ombla {

// The one status line of a job: "Queued", "Downloading 49%", "Paused ·
// disk full", ... The percent is rounded down, so a job shows 100 % only
// once every byte is there.
QString statusLabel(const DownloadJob& job);

// Whether a partial file can be played from positionS now: the part that
// covers the position and five minutes more must be on disk without a gap
// from the start, and the file's tail too (players read the index there).
// A file without a known size or duration plays only once it is complete.
bool canPlayWhileDownloading(const DownloadJob& job, bool tailAvailable, qint64 contiguousBytes,
                             double positionS = 0);

// The same rule over anything that answers the engine's two partial-read
// questions for a job id.
template <typename Reads>
bool canPlayWhileDownloading(const Reads& reads, const DownloadJob& job, double positionS = 0)
{
    if (job.status == DownloadStatus::completed)
        return true;
    return canPlayWhileDownloading(job, reads.isTailAvailable(job.id),
                                   reads.availableContiguousBytes(job.id), positionS);
}

// The notice after a download was queued from a card, the billboard or the
// tonight picker.
QString downloadQueuedMessage(bool online, const QString& name);

} // namespace ombla
