#pragma once

#include "downloads/download_job.h"
#include "registry/registry.h"

#include <memory>

#include <qcoro/qcorotask.h>

namespace ombla {

// The download commands screens and services call.
class DownloadActions
{
public:
    virtual ~DownloadActions() = default;
    // Looks the media file up with its title and queues its download;
    // completes with the job, fails when the lookup or the queueing fails.
    virtual QCoro::Task<DownloadJob> downloadFileId(qint64 mediaFileId) = 0;
};

// None until downloads exist; callers treat that as a failed command.
inline const reg::ValueProvider<std::shared_ptr<DownloadActions>>
    downloadActionsProvider("downloadActionsProvider",
                            [](reg::Ref&) { return std::shared_ptr<DownloadActions>(); });

} // namespace ombla
