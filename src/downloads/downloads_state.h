#pragma once

#include "downloads/download_job.h"
#include "registry/registry.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <vector>

namespace ombla {

// A job as views read it: the few facts the download controls show.
struct JobView
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(qint64 mediaFileId MEMBER mediaFileId)
    Q_PROPERTY(qint64 titleId MEMBER titleId)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(QString statusLabel MEMBER statusLabel)
    Q_PROPERTY(QString lastError MEMBER lastError)
    Q_PROPERTY(double speed MEMBER speed)
    Q_PROPERTY(QVariant etaS MEMBER etaS)
public:
    QString id;
    qint64 mediaFileId = 0;
    qint64 titleId = 0;
    QString status;
    double progress = 0;
    QString statusLabel;
    QString lastError;
    double speed = 0;
    QVariant etaS;

    static JobView of(const DownloadJob& job);
    bool operator==(const JobView&) const = default;
};

// The watched copy of the download engine's job list, with the lookups
// screens need. Until the engine feeds it the list is empty.
struct DownloadsState
{
    Q_GADGET
    Q_PROPERTY(qint64 revision MEMBER revision)
    Q_PROPERTY(int activeCount READ activeCount)
    Q_PROPERTY(qint64 usedBytes READ usedBytes)
public:
    std::vector<DownloadJob> jobs;
    // 0 in the first state, one more in every later one.
    qint64 revision = 0;

    std::vector<DownloadJob> completed() const;
    // Neither completed nor canceled: queued, downloading, waiting, paused
    // or failed.
    std::vector<DownloadJob> active() const;
    // Queued, downloading or waiting; paused and failed jobs wait for the
    // user and are not counted.
    int activeCount() const;
    // Bytes on disk of every job, finished or not.
    qint64 usedBytes() const;
    // The completed job of the media file, else its first job, else none.
    std::optional<DownloadJob> forFile(qint64 mediaFileId) const;
    bool anyDownloading() const
    {
        return std::any_of(jobs.begin(), jobs.end(), [](const DownloadJob& j) {
            return j.status == DownloadStatus::downloading;
        });
    }

    // forFile as a JobView, undefined for none.
    Q_INVOKABLE QVariant jobFor(qint64 mediaFileId) const;
    bool operator==(const DownloadsState&) const = default;
};

// Follows the engine: the first state is its list at revision 0, and every
// change notice publishes the list anew.
class DownloadsNotifier : public reg::StateHolder<DownloadsState>
{
    Q_OBJECT
public:
    DownloadsState build(reg::Ref& ref) override;
    // Publishes the engine's list anew, one revision later.
    void setJobs(std::vector<DownloadJob> jobs)
    {
        DownloadsState next;
        next.jobs = std::move(jobs);
        next.revision = state().revision + 1;
        setState(std::move(next));
    }
};
extern const reg::StateProvider<DownloadsNotifier> downloadsProvider;

// The titles with at least one completed download; rebuilt on every change
// of the downloads, progress ticks included.
QSet<qint64> downloadedTitleIds(reg::Ref& ref);
extern const reg::ValueProvider<QSet<qint64>> downloadedTitleIdsProvider;

// Whether one title is in that set. A view that watches its own title
// through this entry is told only when that title gains its first finished
// download or loses its last one, not on every progress tick of the others.
extern const reg::ValueFamily<bool, qint64> titleDownloadedProvider;

} // namespace ombla
