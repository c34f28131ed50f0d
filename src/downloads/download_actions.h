#pragma once

#include "api/models/title_models.h"
#include "downloads/download_job.h"

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The download commands screens and services call.
class DownloadActions
{
public:
    virtual ~DownloadActions() = default;
    // Queues the title's file (as that episode of a show when given), or
    // hands back the job the file already has; throws when it cannot queue.
    virtual DownloadJob download(const models::TitleDetail& detail, const models::MediaFile& file,
                                 std::optional<models::Episode> episode = std::nullopt) = 0;
    // Looks the media file up with its title and queues its download;
    // completes with the job, fails when the lookup or the queueing fails.
    virtual QCoro::Task<DownloadJob> downloadFileId(qint64 mediaFileId) = 0;
    // Queues each episode of the season that has a file and no job, or
    // only a failed one; gives how many it queued.
    virtual int downloadSeason(const models::TitleDetail& detail,
                               const models::Season& season) = 0;
};

// The episode of the title that a media file belongs to: walking seasons
// and episodes in order, the first whose file has the id or, when an
// episode id is given, whose own id is that one. None for a film.
std::optional<models::Episode> findEpisodeForFile(const models::TitleDetail& detail,
                                                  qint64 mediaFileId,
                                                  std::optional<qint64> episodeId);

// What a job keeps of the file it downloads: the episode passed in, or the
// one findEpisodeForFile finds, names the season, episode and still.
FileSnapshot snapshotFor(const models::TitleDetail& detail, const models::MediaFile& file,
                         std::optional<models::Episode> episode = std::nullopt);

} // namespace ombla
