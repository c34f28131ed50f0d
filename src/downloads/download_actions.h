#pragma once

#include "api/models/title_models.h"
#include "downloads/download_job.h"
#include "registry/registry.h"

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
};

// None until downloads exist; callers treat that as a failed command.
inline const reg::ValueProvider<std::shared_ptr<DownloadActions>>
    downloadActionsProvider("downloadActionsProvider",
                            [](reg::Ref&) { return std::shared_ptr<DownloadActions>(); });

} // namespace ombla
