#include "streaming/primary_action.h"

namespace ombla {

namespace {

std::optional<DownloadJob> _completedOf(const DownloadsState& downloads, qint64 fileId)
{
    auto job = downloads.forFile(fileId);
    if (job && job->status == DownloadStatus::completed)
        return job;
    return std::nullopt;
}

} // namespace

PrimaryAction primaryActionFor(const DownloadsState& downloads, qint64 titleId,
                               std::optional<qint64> fileId, std::optional<qint64> nextUpFileId)
{
    PrimaryAction action;
    std::optional<DownloadJob> played;
    if (fileId)
        played = _completedOf(downloads, *fileId);
    else if (nextUpFileId)
        played = _completedOf(downloads, *nextUpFileId);
    if (!played && !fileId) {
        for (const DownloadJob& j : downloads.jobs) {
            if (j.file.titleId == titleId && j.status == DownloadStatus::completed) {
                played = j;
                break;
            }
        }
    }
    if (played) {
        action.kind = PrimaryKind::play;
        action.job = played;
        return action;
    }
    for (const DownloadJob& j : downloads.jobs) {
        if (j.file.titleId == titleId && j.status != DownloadStatus::completed &&
            j.status != DownloadStatus::canceled) {
            action.kind = PrimaryKind::downloading;
            action.job = j;
            return action;
        }
    }
    action.kind = PrimaryKind::download;
    return action;
}

} // namespace ombla
