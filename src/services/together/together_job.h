#pragma once

// The finished download a session plays: each participant plays their own
// copy of the session's title or episode.

#include "downloads/download_engine.h"

#include <optional>

namespace ombla {

// The first completed job in queue order of the title (a film when no
// episode is given, never one of a show's episodes) or of the episode.
std::optional<DownloadJob> togetherJob(const DownloadEngine& engine, qint64 titleId,
                                       std::optional<qint64> episodeId);

} // namespace ombla
