#pragma once

#include "downloads/download_job.h"

#include <optional>
#include <vector>

namespace ombla {

// The finished download of the episode after the playing one: the same
// title, the smallest season and episode order above it (specials, season
// 0, after every season). Only finished jobs count; none for a film.
std::optional<DownloadJob> findNextEpisode(const DownloadJob& playing,
                                           const std::vector<DownloadJob>& jobs);

} // namespace ombla
