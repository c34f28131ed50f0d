/*
 * Turns download jobs and disk figures into the texts, flags and bar weights that the downloads
 * page shows, keeping no state between calls. An unfinished job becomes a tile through
 * QueueRow::of; finished jobs go through completedGroups, which sorts them by title and builds
 * each line with CompletedRow::of. Both kinds of row share the subtitle and thumbnail helpers, so
 * an episode reads the same in either place. The DownloadsRules methods at the end unpack what QML
 * passes in, call a plain function and hand back its result.
 */
#include "ui/downloads/downloads_rules.h"

#include "core/format.h"
#include "downloads/download_status.h"
#include "downloads/downloads_state.h"
#include "state/disk_usage_entry.h"
#include "ui/catalog/title_rules.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

// Shared by the tile's control and the header's pauseAll, so both agree on which jobs can be
// paused. A waiting job counts as live; a paused or failed one does not.
bool _live(DownloadStatus s)
{
    return s == DownloadStatus::queued || s == DownloadStatus::downloading ||
           s == DownloadStatus::waiting;
}

// The total must not be zero; storageView returns before it gets here with less than 1 byte. Each
// part is rounded by itself, so the weights need not add up to 1000: three equal thirds give 333
// each, 999 together.
int _weight(double part, double total)
{
    return static_cast<int>(std::lround(part / total * 1000.0));
}

} // namespace

QString downloadTitle(const FileSnapshot& file)
{
    if (file.isEpisode() || !file.year)
        return file.titleName;
    return QStringLiteral("%1 (%2)").arg(file.titleName).arg(*file.year);
}

QString downloadSubtitle(const FileSnapshot& file)
{
    if (!file.isEpisode())
        return file.qualityLabel.value_or(QString());
    QString out = file.episodeCode();
    // A missing name and an empty one are treated alike, so the code never ends in a dangling
    // separator.
    if (file.episodeName && !file.episodeName->isEmpty())
        out += QStringLiteral(" · ") + *file.episodeName;
    return out;
}

QString downloadThumbPath(const FileSnapshot& file)
{
    // An empty string counts as missing, so the search moves on to the next picture instead of
    // returning a blank path.
    for (const auto* path : {&file.still, &file.backdrop, &file.poster}) {
        if (*path && !(*path)->isEmpty())
            return **path;
    }
    return {};
}

QString wireName(QueueControl control)
{
    switch (control) {
    case QueueControl::signIn:
        return QStringLiteral("signIn");
    case QueueControl::pause:
        return QStringLiteral("pause");
    case QueueControl::resume:
        return QStringLiteral("resume");
    case QueueControl::retry:
        return QStringLiteral("retry");
    }
    // The switch has no default, so a compiler can warn when a new control is left out; this line
    // only serves values outside the enum.
    return {};
}

QueueRow QueueRow::of(const DownloadJob& job)
{
    QueueRow row;
    row.id = job.id;
    row.titleId = job.file.titleId;
    row.title = downloadTitle(job.file);
    row.subtitle = downloadSubtitle(job.file);
    row.titleName = job.file.titleName;
    row.thumb = downloadThumbPath(job.file);
    row.progress = job.progress();
    row.statusText = statusLabel(job);
    // At speed 0 the plain label stays, so a stalled download shows neither a zero rate nor a time
    // left.
    if (job.status == DownloadStatus::downloading && job.speed > 0) {
        row.statusText += QStringLiteral(" · ") + formatSpeed(job.speed) + QStringLiteral(" · ") +
                          formatEta(job.etaS());
    }
    row.inError = job.status == DownloadStatus::failed ||
                  (job.status == DownloadStatus::paused && job.errorCode.has_value());
    row.waiting = job.status == DownloadStatus::waiting;
    // A job that is neither in error nor waiting keeps any lastError off its tile. Waiting is not
    // an error state, yet it still shows the line.
    if (job.lastError && (row.inError || row.waiting))
        row.errorLine = *job.lastError;
    row.bytesLine = formatBytes(static_cast<double>(job.bytesDone)) + QStringLiteral(" of ") +
                    formatBytes(static_cast<double>(job.file.size));
    // The order of the tests matters. The "auth" code wins whatever the status, so a failed job
    // with it gets signIn, not retry. Without that code a live job gets pause and a failed one
    // retry; a paused one keeps the initial resume.
    QueueControl control = QueueControl::resume;
    if (job.errorCode == QStringLiteral("auth"))
        control = QueueControl::signIn;
    else if (_live(job.status))
        control = QueueControl::pause;
    else if (job.status == DownloadStatus::failed)
        control = QueueControl::retry;
    row.control = wireName(control);
    row.cancelMessage = job.file.displayName() +
                        QStringLiteral(" will be removed, along with what has downloaded so far.");
    return row;
}

CompletedRow CompletedRow::of(const DownloadJob& job)
{
    CompletedRow row;
    row.id = job.id;
    row.mediaFileId = job.file.mediaFileId;
    row.titleId = job.file.titleId;
    row.label = downloadSubtitle(job.file);
    // For a film the subtitle is only its quality label, so the display name replaces it; an
    // episode needs that only when its subtitle is empty.
    if (!job.file.isEpisode() || row.label.isEmpty())
        row.label = job.file.displayName();
    row.sizeText = formatBytes(static_cast<double>(job.file.size));
    row.thumb = downloadThumbPath(job.file);
    row.titleName = job.file.titleName;
    row.deleteMessage = job.file.displayName() + QStringLiteral(" (") + row.sizeText +
                        QStringLiteral(") will be removed from this computer. You can "
                                       "download it again anytime.");
    return row;
}

QList<CompletedGroup> completedGroups(const std::vector<DownloadJob>& completed)
{
    // QHash has no useful order, so this list remembers when each title was first met. Jobs of
    // titles 7, 3, 7 give the order 7, 3 and groups of two and one.
    QList<qint64> order;
    QHash<qint64, std::vector<DownloadJob>> byTitle;
    for (const auto& job : completed) {
        if (!byTitle.contains(job.file.titleId))
            order.push_back(job.file.titleId);
        // Must come after the contains() test: operator[] creates the entry, and the title would
        // then never be added to the order.
        byTitle[job.file.titleId].push_back(job);
    }
    QList<CompletedGroup> groups;
    for (qint64 titleId : order) {
        auto jobs = byTitle.value(titleId);
        // Stable, so two versions of one film keep their queue order.
        std::stable_sort(jobs.begin(), jobs.end(), [](const DownloadJob& a, const DownloadJob& b) {
            // Numbers are compared, not text, so episode 2 comes before episode 10. A missing
            // season or episode number counts as 0 and sorts first.
            const auto key = [](const DownloadJob& j) {
                return std::pair(j.file.seasonNumber.value_or(0), j.file.episodeNumber.value_or(0));
            };
            return key(a) < key(b);
        });
        // Each listed title has at least one job, so front() is valid. This is a reference into
        // the sorted jobs, which must not change while it is in use; it supplies the group's
        // heading, poster and quality.
        const FileSnapshot& first = jobs.front().file;
        CompletedGroup g;
        g.titleId = titleId;
        g.isShow = first.kind == QStringLiteral("show");
        g.titleName = first.titleName;
        g.poster = first.poster.value_or(QString());
        g.heading = g.isShow || !first.year
                        ? first.titleName
                        : QStringLiteral("%1 (%2)").arg(first.titleName).arg(*first.year);
        double bytes = 0;
        for (const auto& j : jobs)
            bytes += static_cast<double>(j.file.size);
        if (g.isShow) {
            const auto n = jobs.size();
            g.info = QStringLiteral("%1 episode%2 · %3")
                         .arg(n)
                         .arg(n == 1 ? QString() : QStringLiteral("s"))
                         .arg(formatBytes(bytes));
        } else {
            const QString quality = first.qualityLabel.value_or(QString());
            g.info = (quality.isEmpty() ? QString() : quality + QStringLiteral(" · ")) +
                     formatBytes(bytes);
        }
        for (const auto& j : jobs)
            g.rows.push_back(CompletedRow::of(j));
        groups.push_back(std::move(g));
    }
    return groups;
}

// Both flags can be true at once, as with one paused and one downloading job. A failed job sets
// neither, and an empty list leaves both false.
HeaderButtons headerButtons(const std::vector<DownloadJob>& active)
{
    HeaderButtons b;
    for (const auto& job : active) {
        b.pauseAll = b.pauseAll || _live(job.status);
        b.resumeAll = b.resumeAll || job.status == DownloadStatus::paused;
    }
    return b;
}

StorageView storageView(const std::optional<DiskSpace>& disk, qint64 usedBytes)
{
    StorageView v;
    const double total = disk ? static_cast<double>(disk->total) : 0;
    const double free = disk ? static_cast<double>(disk->free) : 0;
    const double used = static_cast<double>(std::max<qint64>(usedBytes, 0));
    // Used bytes may exceed what the drive reports as taken: total 100, free 50 and used 80 would
    // give -30, which becomes 0. The inner max keeps the upper bound from falling below the lower
    // one, as std::clamp requires.
    const double other = std::clamp(total - free - used, 0.0, std::max(total, 0.0));
    v.appText = QStringLiteral("Ombla · ") + formatBytes(used);
    // The app's own text is already set, so it shows even for an unknown drive. Returning here
    // also keeps _weight from dividing by zero.
    if (total < 1)
        return v;
    v.known = true;
    v.otherWeight = _weight(other, total);
    // Any use of at least 1 byte gets a weight of 4 or more, so a sliver stays visible: 1 GB of
    // 1000 GB rounds to 1 and is raised to 4.
    v.appWeight = std::clamp(_weight(used, total), used >= 1 ? 4 : 0, 1000);
    v.freeWeight = _weight(free, total);
    v.otherText = QStringLiteral("Other files · ") + formatBytes(other);
    v.freeText = QStringLiteral("Free · ") + formatBytes(free);
    return v;
}

QVariantMap DownloadsRules::header(const QVariant& downloads) const
{
    const auto b = headerButtons(downloads.value<DownloadsState>().active());
    return {{"pauseAll", b.pauseAll}, {"resumeAll", b.resumeAll}};
}

QVariantList DownloadsRules::groups(const QVariant& downloads) const
{
    QVariantList out;
    for (const auto& g : completedGroups(downloads.value<DownloadsState>().completed()))
        out.push_back(QVariant::fromValue(g));
    return out;
}

QVariant DownloadsRules::storage(const QVariant& disk, double usedBytes) const
{
    std::optional<DiskSpace> d;
    // A value that does not convert, such as undefined, must stay empty; a default DiskSpace would
    // pass for a real reading.
    if (disk.canConvert<DiskSpace>())
        d = disk.value<DiskSpace>();
    return QVariant::fromValue(storageView(d, static_cast<qint64>(usedBytes)));
}

QString DownloadsRules::folder(const QString& prefsDownloadDir) const
{
    return effectiveDownloadDir(prefsDownloadDir);
}

double DownloadsRules::watchBar(const QVariant& watch) const
{
    std::optional<models::WatchState> w;
    if (watch.canConvert<models::WatchState>())
        w = watch.value<models::WatchState>();
    return episodeWatchBar(w).value_or(-1.0);
}

} // namespace ombla

#include "moc_downloads_rules.cpp"
