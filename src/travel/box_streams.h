#pragma once

#include "downloads/download_job.h"
#include "registry/registry.h"

#include <map>
#include <memory>
#include <optional>

namespace ombla {

// The files this device plays straight from the travel box: for each media
// file a completed job whose path is the loopback playback proxy's address
// of that file. The player asks here after streams and downloads. Jobs are
// added and replaced, never removed, while the registry lives.
class BoxStreams
{
public:
    // Stores the job under its file's media file id, replacing an earlier one.
    DownloadJob add(DownloadJob job);
    std::optional<DownloadJob> jobFor(qint64 mediaFileId) const;

private:
    std::map<qint64, DownloadJob> m_jobs;
};

extern const reg::ValueProvider<std::shared_ptr<BoxStreams>> boxStreamsProvider;

} // namespace ombla
