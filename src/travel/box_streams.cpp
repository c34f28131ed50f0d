/*
 * Keeps one job per media file id in a map shared through the registry; lookups hand out copies,
 * so replacing a job leaves those already given out unchanged.
 */
#include "travel/box_streams.h"

namespace ombla {

DownloadJob BoxStreams::add(DownloadJob job)
{
    m_jobs.insert_or_assign(job.file.mediaFileId, job);
    return job;
}

std::optional<DownloadJob> BoxStreams::jobFor(qint64 mediaFileId) const
{
    const auto it = m_jobs.find(mediaFileId);
    if (it == m_jobs.end())
        return std::nullopt;
    return it->second;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<BoxStreams>>
    boxStreamsProvider("boxStreamsProvider",
                       [](reg::Ref&) { return std::make_shared<BoxStreams>(); });

} // namespace ombla
