#pragma once

// What the downloads page shows of the job list: the queue tiles' texts
// and controls, the finished downloads grouped by title, the header's
// buttons and the storage bar's weights. Pure functions of the jobs, so
// the page itself only lays them out.

#include "api/models/user_models.h"
#include "core/disk_space.h"
#include "downloads/download_job.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace ombla {

// "Show" for an episode; "Film (2021)" or "Film" for anything else.
QString downloadTitle(const FileSnapshot& file);
// "S01E02 · Pilot" or "S01E02" for an episode; the quality label (or "")
// for anything else.
QString downloadSubtitle(const FileSnapshot& file);
// The still, else the backdrop, else the poster; "" for none.
QString downloadThumbPath(const FileSnapshot& file);

// The tile's one main control.
enum class QueueControl { signIn, pause, resume, retry };
QString wireName(QueueControl control);

// One unfinished download as its tile shows it.
struct QueueRow
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(qint64 titleId MEMBER titleId)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString titleName MEMBER titleName)
    Q_PROPERTY(QString thumb MEMBER thumb)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(QString statusText MEMBER statusText)
    Q_PROPERTY(bool inError MEMBER inError)
    Q_PROPERTY(bool waiting MEMBER waiting)
    Q_PROPERTY(QString errorLine MEMBER errorLine)
    Q_PROPERTY(QString bytesLine MEMBER bytesLine)
    Q_PROPERTY(QString control MEMBER control)
    Q_PROPERTY(QString cancelMessage MEMBER cancelMessage)
public:
    QString id;
    qint64 titleId = 0;
    QString title;
    QString subtitle;
    QString titleName;
    QString thumb;
    double progress = 0;
    // The status label, with speed and time left while it downloads.
    QString statusText;
    // Failed, or paused with an error code: the status and last error in
    // the error colour.
    bool inError = false;
    bool waiting = false;
    // The last error when the job is in error or waiting, else "".
    QString errorLine;
    QString bytesLine;
    QString control;
    QString cancelMessage;

    static QueueRow of(const DownloadJob& job);
    bool operator==(const QueueRow&) const = default;
};

// One finished download under its title's group.
struct CompletedRow
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(qint64 mediaFileId MEMBER mediaFileId)
    Q_PROPERTY(qint64 titleId MEMBER titleId)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString sizeText MEMBER sizeText)
    Q_PROPERTY(QString thumb MEMBER thumb)
    Q_PROPERTY(QString titleName MEMBER titleName)
    Q_PROPERTY(QString deleteMessage MEMBER deleteMessage)
public:
    QString id;
    qint64 mediaFileId = 0;
    qint64 titleId = 0;
    // The episode code and name, else the display name.
    QString label;
    QString sizeText;
    QString thumb;
    QString titleName;
    QString deleteMessage;

    static CompletedRow of(const DownloadJob& job);
    bool operator==(const CompletedRow&) const = default;
};

// The finished downloads of one title.
struct CompletedGroup
{
    Q_GADGET
    Q_PROPERTY(qint64 titleId MEMBER titleId)
    Q_PROPERTY(bool isShow MEMBER isShow)
    Q_PROPERTY(QString heading MEMBER heading)
    Q_PROPERTY(QString info MEMBER info)
    Q_PROPERTY(QString poster MEMBER poster)
    Q_PROPERTY(QString titleName MEMBER titleName)
    Q_PROPERTY(ombla::CompletedRow first READ first)
    Q_PROPERTY(QList<ombla::CompletedRow> rows MEMBER rows)
public:
    qint64 titleId = 0;
    bool isShow = false;
    QString heading;
    // "2 episodes · 1.5 GB", "1080p · 3.1 GB" or "3.1 GB".
    QString info;
    QString poster;
    QString titleName;
    // By season then episode number; a film's Play and Delete act on the
    // first.
    QList<CompletedRow> rows;

    CompletedRow first() const { return rows.isEmpty() ? CompletedRow{} : rows.first(); }
    bool operator==(const CompletedGroup&) const = default;
};

// Groups the completed jobs (given in queue order) by title, in the order
// titles are first met.
QList<CompletedGroup> completedGroups(const std::vector<DownloadJob>& completed);

struct HeaderButtons
{
    // Some active job is queued, downloading or waiting.
    bool pauseAll = false;
    // Some active job is paused.
    bool resumeAll = false;
    bool operator==(const HeaderButtons&) const = default;
};
HeaderButtons headerButtons(const std::vector<DownloadJob>& active);

// The storage bar: three weights out of 1000 and the legend's texts.
struct StorageView
{
    Q_GADGET
    Q_PROPERTY(bool known MEMBER known)
    Q_PROPERTY(int otherWeight MEMBER otherWeight)
    Q_PROPERTY(int appWeight MEMBER appWeight)
    Q_PROPERTY(int freeWeight MEMBER freeWeight)
    Q_PROPERTY(QString appText MEMBER appText)
    Q_PROPERTY(QString otherText MEMBER otherText)
    Q_PROPERTY(QString freeText MEMBER freeText)
public:
    // The drive's size is at least 1 byte; otherwise the bar is an empty
    // track and only the app's own legend shows.
    bool known = false;
    int otherWeight = 0;
    int appWeight = 0;
    int freeWeight = 0;
    QString appText;
    QString otherText;
    QString freeText;
    bool operator==(const StorageView&) const = default;
};
StorageView storageView(const std::optional<DiskSpace>& disk, qint64 usedBytes);

// The page's rules for the views.
class DownloadsRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {pauseAll, resumeAll} of a DownloadsState.
    Q_INVOKABLE QVariantMap header(const QVariant& downloads) const;
    // The CompletedGroup list of a DownloadsState.
    Q_INVOKABLE QVariantList groups(const QVariant& downloads) const;
    // The StorageView of a diskUsageProvider value (undefined while unknown).
    Q_INVOKABLE QVariant storage(const QVariant& disk, double usedBytes) const;
    // The download folder the bar names: the preferences' one, else the
    // default.
    Q_INVOKABLE QString folder(const QString& prefsDownloadDir) const;
    // The bar's fill for a watch state, or -1 for no bar.
    Q_INVOKABLE double watchBar(const QVariant& watch) const;
};

} // namespace ombla
