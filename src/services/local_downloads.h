#pragma once

#include "downloads/download_job.h"

#include <QList>
#include <QMetaType>
#include <QVariant>

#include <optional>

namespace ombla {

// What this computer has downloaded of one title: the downloads that are
// neither canceled nor failed, and the byte progress of those still running.
struct LocalDownloads
{
    Q_GADGET
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(int unfinished MEMBER unfinished)
    Q_PROPERTY(qint64 bytesDone MEMBER bytesDone)
    Q_PROPERTY(qint64 bytesTotal MEMBER bytesTotal)
    Q_PROPERTY(QVariant completedFileId READ qmlCompletedFileId)
    Q_PROPERTY(double progress READ progress)
public:
    int count = 0;
    int unfinished = 0;
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
    // The media file of the first completed download, in job order.
    std::optional<qint64> completedFileId;

    // The title's downloads among the jobs; the empty value when there is
    // no title id.
    static LocalDownloads forTitle(const QList<DownloadJob>& jobs, std::optional<qint64> titleId);

    // bytesDone of bytesTotal, within 0..1; 0 while no size is known.
    double progress() const;

    QVariant qmlCompletedFileId() const
    {
        return completedFileId ? QVariant::fromValue(*completedFileId) : QVariant();
    }
    bool operator==(const LocalDownloads&) const = default;
};

} // namespace ombla
