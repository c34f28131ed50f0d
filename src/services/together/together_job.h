#pragma once

// Finding a session's title among the downloads: the finished copy a
// participant plays, and any live job of it (finished or not) that the
// lobby shows.

#include "api/models/title_models.h"
#include "downloads/download_job.h"

#include <optional>
#include <vector>

namespace ombla {

// Whether the job holds the file of that title: for an episode, that very
// episode; for a film, any file of the title that is not an episode.
bool jobIsOfSession(const DownloadJob& job, qint64 titleId, std::optional<qint64> episodeId);

// The first completed job of the title in queue order, or none.
std::optional<DownloadJob> togetherJob(const std::vector<DownloadJob>& jobs, qint64 titleId,
                                       std::optional<qint64> episodeId);
// The first job of the title in queue order that is not cancelled.
std::optional<DownloadJob> anyTogetherJob(const std::vector<DownloadJob>& jobs, qint64 titleId,
                                          std::optional<qint64> episodeId);

// The file a session plays of its title: that episode's file (the first
// episode with the id), or the title's primary file for a film. None when
// the episode is missing or has no file.
struct SessionFile
{
    models::MediaFile file;
    std::optional<models::Episode> episode;
};
std::optional<SessionFile> sessionFileOf(const models::TitleDetail& detail,
                                         std::optional<qint64> episodeId);

} // namespace ombla
