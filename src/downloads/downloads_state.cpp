/*
 * Mirrors the download engine's job list into watchable state for the views. The notifier copies
 * the list when it is built and again at each change notice; lookups and totals then work on that
 * copy without asking the engine. The set of downloaded titles is derived from the same state, and
 * a per-title entry narrows it down to one yes or no.
 */
#include "downloads/downloads_state.h"

#include "downloads/download_engine.h"
#include "downloads/download_status.h"

#include <QPointer>

#include <memory>

namespace ombla {

JobView JobView::of(const DownloadJob& job)
{
    JobView v;
    v.id = job.id;
    v.mediaFileId = job.file.mediaFileId;
    v.titleId = job.file.titleId;
    v.status = wireName(job.status);
    v.progress = job.progress();
    v.statusLabel = ombla::statusLabel(job);
    v.lastError = job.lastError.value_or(QString());
    v.speed = job.speed;
    // Without an estimate etaS stays an invalid QVariant, which QML sees as undefined, so zero
    // seconds and unknown remain distinct.
    if (const auto eta = job.etaS())
        v.etaS = QVariant::fromValue<qint64>(*eta);
    return v;
}

std::vector<DownloadJob> DownloadsState::completed() const
{
    std::vector<DownloadJob> out;
    std::copy_if(jobs.begin(), jobs.end(), std::back_inserter(out),
                 [](const DownloadJob& j) { return j.status == DownloadStatus::completed; });
    return out;
}

std::vector<DownloadJob> DownloadsState::active() const
{
    std::vector<DownloadJob> out;
    std::copy_if(jobs.begin(), jobs.end(), std::back_inserter(out), [](const DownloadJob& j) {
        return j.status != DownloadStatus::completed && j.status != DownloadStatus::canceled;
    });
    return out;
}

int DownloadsState::activeCount() const
{
    return static_cast<int>(std::count_if(jobs.begin(), jobs.end(), [](const DownloadJob& j) {
        return j.status == DownloadStatus::queued || j.status == DownloadStatus::downloading ||
               j.status == DownloadStatus::waiting;
    }));
}

qint64 DownloadsState::usedBytes() const
{
    qint64 sum = 0;
    // Relies on the engine keeping bytesDone current: on load it sets a completed job's to the
    // file size and reads the others' from their chunk records.
    for (const DownloadJob& j : jobs)
        sum += j.bytesDone;
    return sum;
}

std::optional<DownloadJob> DownloadsState::forFile(qint64 mediaFileId) const
{
    const DownloadJob* first = nullptr;
    for (const DownloadJob& j : jobs) {
        if (j.file.mediaFileId != mediaFileId)
            continue;
        // A completed job ends the search at once, wherever it stands in the list; otherwise the
        // earliest match in queue order is remembered.
        if (j.status == DownloadStatus::completed)
            return j;
        if (!first)
            first = &j;
    }
    return first ? std::optional<DownloadJob>(*first) : std::nullopt;
}

QVariant DownloadsState::jobFor(qint64 mediaFileId) const
{
    const auto job = forFile(mediaFileId);
    return job ? QVariant::fromValue(JobView::of(*job)) : QVariant();
}

DownloadsState DownloadsNotifier::build(reg::Ref& ref)
{
    DownloadsState first;
    // Watching the provider makes this build run again when the engine is replaced, so the state
    // does not stay tied to the old one.
    auto engine = ref.watch(engineProvider);
    if (!engine)
        return first;
    first.jobs = engine->jobs();
    // The callback is stored by the engine. A strong pointer in it would make the engine keep
    // itself alive, and the QPointer turns null once the notifier is deleted; a notice that finds
    // either one gone is ignored.
    std::weak_ptr<DownloadEngine> weak = engine;
    QPointer<DownloadsNotifier> self(this);
    auto listening =
        std::make_shared<DownloadEngine::Listening>(engine->listenChanges([self, weak](bool) {
            auto e = weak.lock();
            if (self && e)
                self->setJobs(e->jobs());
        }));
    // The subscription is shared with the dispose callback, which ends it, so an earlier build's
    // listener does not go on publishing next to the new one.
    ref.onDispose([listening]() { listening->reset(); });
    return first;
}

QSet<qint64> downloadedTitleIds(reg::Ref& ref)
{
    QSet<qint64> ids;
    for (const DownloadJob& j : ref.watch(downloadsProvider).jobs) {
        if (j.status == DownloadStatus::completed)
            ids.insert(j.file.titleId);
    }
    return ids;
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<DownloadsNotifier> downloadsProvider("downloadsProvider");

const reg::ValueProvider<QSet<qint64>> downloadedTitleIdsProvider("downloadedTitleIdsProvider",
                                                                  downloadedTitleIds);

const reg::ValueFamily<bool, qint64>
    titleDownloadedProvider("titleDownloadedProvider", [](reg::Ref& ref, qint64 titleId) {
        // The selector reduces the set to one bool, and it is this bool that the watch compares.
        return ref.watch(downloadedTitleIdsProvider,
                         [titleId](const QSet<qint64>& ids) { return ids.contains(titleId); });
    });

} // namespace ombla

#include "moc_downloads_state.cpp"
