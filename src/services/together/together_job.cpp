#include "services/together/together_job.h"

namespace ombla {

std::optional<DownloadJob> togetherJob(const DownloadEngine& engine, qint64 titleId,
                                       std::optional<qint64> episodeId)
{
    for (const DownloadJob& job : engine.jobs()) {
        if (job.status != DownloadStatus::completed || job.file.titleId != titleId)
            continue;
        if (episodeId ? job.file.episodeId == episodeId : !job.file.isEpisode())
            return job;
    }
    return std::nullopt;
}

} // namespace ombla
