// The engine's finished files: adopting one found on disk, deleting one
// with everything beside it.

#include "core/scheduler.h"
#include "downloads/download_names.h"
#include "downloads/http_download_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <stdexcept>

namespace ombla {

namespace {

constexpr int kLibraryDeleteTries = 5;
constexpr qint64 kLibraryRetryMs = 200;
// Folders removed upwards at most: an episode's season, its show, "TV Shows".
constexpr int kLibraryFolderLevels = 3;

// A file that a player still holds may refuse at first; the job is gone
// from the list all the same, so failures stay silent.
QCoro::Task<void> _tryDelete(QString path)
{
    for (int tries = 1; tries <= kLibraryDeleteTries; ++tries) {
        if (!QFileInfo::exists(path) || QFile::remove(path))
            co_return;
        if (tries < kLibraryDeleteTries) {
            auto waiting = sleep(kLibraryRetryMs);
            co_await std::move(waiting);
        }
    }
}

} // namespace

std::optional<DownloadJob> HttpDownloadEngine::adoptCompleted(const FileSnapshot& snapshot,
                                                              const QString& path,
                                                              std::optional<UtcTime> completedAt)
{
    if (m_disposed)
        throw std::logic_error("DownloadEngine is disposed");
    for (const JobPtr& j : m_jobs) {
        if (j->file.mediaFileId == snapshot.mediaFileId || m_pathRules.same(j->destPath, path))
            return std::nullopt;
    }
    auto job = std::make_shared<DownloadJob>();
    job->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    job->file = snapshot;
    job->destPath = path;
    job->status = DownloadStatus::completed;
    const UtcTime at = completedAt.value_or(utcNow());
    job->createdAt = at;
    job->completedAt = at;
    qint64 highest = -1;
    for (const JobPtr& j : m_jobs)
        highest = std::max(highest, j->queuePos);
    job->queuePos = highest + 1;
    job->bytesDone = snapshot.size;
    m_jobs.push_back(job);
    _save();
    _notify(true);
    return *job;
}

QCoro::Task<void> HttpDownloadEngine::deleteCompleted(QString jobId)
{
    JobPtr job = _find(jobId);
    if (!job || job->status != DownloadStatus::completed)
        co_return;
    std::erase(m_jobs, job);
    _save();
    _notify(true);

    const PathRules rules = m_pathRules;
    const QString root = rules.normalize(downloadRoot());
    // The partial file's name too, where readers kept it after the finish.
    std::vector<QString> paths{job->destPath, metaPathFor(job->destPath, rules), job->partPath()};
    for (const SubtitleSnapshot& s : job->file.subtitles)
        paths.push_back(subtitlePathFor(job->destPath, s, rules));
    for (const QString& path : paths) {
        auto deleting = _tryDelete(path);
        co_await std::move(deleting);
    }

    QString folder = rules.normalize(rules.dirName(job->destPath));
    // The root followed by its separator: a folder is inside when it starts so.
    const QString rootPrefix = rules.join(root, QString());
    for (int level = 0; level < kLibraryFolderLevels; ++level) {
        if (root.isEmpty() || rules.same(folder, root))
            break;
        const bool inside = folder.size() > rootPrefix.size() &&
                            rules.same(folder.left(rootPrefix.size()), rootPrefix);
        if (!inside)
            break;
        QDir dir(folder);
        if (!dir.exists() ||
            !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            break;
        if (!QDir().rmdir(folder))
            break;
        folder = rules.normalize(rules.dirName(folder));
    }
}

} // namespace ombla
