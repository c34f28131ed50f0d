/*
 * Matches a session's title and episode against the download list and the title's own files. Both
 * job lookups go through firstOf, which walks the jobs in queue order and returns a copy of the
 * first match, while sessionFileOf searches the title's details instead.
 */
#include "services/together/together_job.h"

#include <algorithm>

namespace ombla {

namespace {

// The engine keeps its list in queue order already; sorting a copy keeps
// the rule true for any list a caller hands in.
std::vector<const DownloadJob*> inQueueOrder(const std::vector<DownloadJob>& jobs)
{
    // Pointers avoid copying whole jobs, but they point into the caller's list, which must outlive
    // the result.
    std::vector<const DownloadJob*> out;
    out.reserve(jobs.size());
    for (const DownloadJob& j : jobs)
        out.push_back(&j);
    // Stable, so jobs with equal positions keep their given order: positions 3, 1, 1 come out as
    // second, third, first.
    std::stable_sort(out.begin(), out.end(), [](const DownloadJob* a, const DownloadJob* b) {
        return a->queuePos < b->queuePos;
    });
    return out;
}

std::optional<DownloadJob> firstOf(const std::vector<DownloadJob>& jobs, qint64 titleId,
                                   std::optional<qint64> episodeId, bool completedOnly)
{
    for (const DownloadJob* j : inQueueOrder(jobs)) {
        // With completedOnly everything unfinished is skipped; without it, only cancelled jobs
        // are.
        if (completedOnly ? j->status != DownloadStatus::completed
                          : j->status == DownloadStatus::canceled)
            continue;
        if (jobIsOfSession(*j, titleId, episodeId))
            return *j;
    }
    return std::nullopt;
}

} // namespace

bool jobIsOfSession(const DownloadJob& job, qint64 titleId, std::optional<qint64> episodeId)
{
    if (job.file.titleId != titleId)
        return false;
    // Without an episode id the title is taken as a film, so its episode files must not match.
    if (episodeId)
        return job.file.episodeId == episodeId;
    return !job.file.isEpisode();
}

std::optional<DownloadJob> togetherJob(const std::vector<DownloadJob>& jobs, qint64 titleId,
                                       std::optional<qint64> episodeId)
{
    return firstOf(jobs, titleId, episodeId, true);
}

std::optional<DownloadJob> anyTogetherJob(const std::vector<DownloadJob>& jobs, qint64 titleId,
                                          std::optional<qint64> episodeId)
{
    return firstOf(jobs, titleId, episodeId, false);
}

std::optional<SessionFile> sessionFileOf(const models::TitleDetail& detail,
                                         std::optional<qint64> episodeId)
{
    if (!episodeId) {
        if (const auto file = detail.primaryFile())
            return SessionFile{*file, std::nullopt};
        return std::nullopt;
    }
    for (const models::Season& season : detail.seasons) {
        for (const models::Episode& e : season.episodes) {
            if (e.id != *episodeId)
                continue;
            // The search ends at the first episode with the id, even when it has no file.
            if (!e.file)
                return std::nullopt;
            return SessionFile{*e.file, e};
        }
    }
    return std::nullopt;
}

} // namespace ombla
