/*
 * Makes one pass over the jobs and keeps the lowest order key above that of the playing episode,
 * so the list needs no sorting.
 */
#include "ui/player/next_episode.h"

#include "downloads/download_status.h"

namespace ombla {

namespace {

qint64 _order(const FileSnapshot& f)
{
    const int season = f.seasonNumber.value_or(0);
    // Season 2 episode 5 gives 20005, and episode 3 of season 0 gives 9990003; a missing season
    // counts as 0.
    return qint64(season == 0 ? 999 : season) * 10000 + f.episodeNumber.value_or(0);
}

} // namespace

std::optional<DownloadJob> findNextEpisode(const DownloadJob& playing,
                                           const std::vector<DownloadJob>& jobs)
{
    if (!playing.file.isEpisode())
        return std::nullopt;
    const qint64 after = _order(playing.file);
    const DownloadJob* best = nullptr;
    for (const DownloadJob& j : jobs) {
        if (j.status != DownloadStatus::completed || j.file.titleId != playing.file.titleId)
            continue;
        const qint64 key = _order(j.file);
        if (key > after && (!best || key < _order(best->file)))
            best = &j;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

} // namespace ombla
