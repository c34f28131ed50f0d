#pragma once

#include "core/json.h"
#include "downloads/download_job.h"
#include "registry/registry.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// The app's downloads: the one owner of download jobs, their files and
// their metadata. Other code reads jobs and listens to change notices
// through this interface; the engine alone writes them.
class DownloadEngine
{
public:
    // One change notice: true when the job list or a job's status changed,
    // false for a progress-only update.
    using ChangeFn = std::function<void(bool statusChanged)>;

    // Ends a listening when it dies or is reset; movable.
    class Listening
    {
    public:
        Listening() = default;
        explicit Listening(std::function<void()> stop) : m_stop(std::move(stop)) {}
        Listening(Listening&& o) noexcept : m_stop(std::exchange(o.m_stop, {})) {}
        Listening& operator=(Listening&& o) noexcept
        {
            if (this != &o) {
                reset();
                m_stop = std::exchange(o.m_stop, {});
            }
            return *this;
        }
        Listening(const Listening&) = delete;
        Listening& operator=(const Listening&) = delete;
        ~Listening() { reset(); }
        void reset()
        {
            if (auto stop = std::exchange(m_stop, {}))
                stop();
        }

    private:
        std::function<void()> m_stop;
    };

    virtual ~DownloadEngine() = default;

    // Loads the saved job list once and lets jobs start; later calls do
    // nothing.
    virtual void init() = 0;
    // Every change notice from now on, until the listening ends. Notices
    // arrive after the work that caused them, in the order they were made.
    virtual Listening listenChanges(ChangeFn fn) = 0;
    // The jobs in queue order.
    virtual std::vector<DownloadJob> jobs() const = 0;
    virtual std::optional<DownloadJob> jobById(const QString& jobId) const = 0;
    // The completed job of that media file if there is one, else its first
    // job, else none.
    virtual std::optional<DownloadJob> jobForMediaFile(qint64 mediaFileId) const = 0;
    // One report row per job, as the server's download list takes them.
    virtual std::vector<Json> reports() const = 0;

    // Queues the file, or hands back the job it already has (resumed when
    // it was paused or failed). Throws std::logic_error once disposed.
    virtual DownloadJob enqueue(const FileSnapshot& file, bool progressive = false) = 0;
    virtual void pause(const QString& jobId) = 0;
    virtual void resume(const QString& jobId) = 0;
    // Removes the job; completes once its transfer has wound down and its
    // partial files are gone.
    virtual QCoro::Task<void> cancel(QString jobId) = 0;
    // Moves the job among the unfinished jobs to the index (clamped).
    virtual void reorder(const QString& jobId, int index) = 0;
    virtual void pauseAll() = 0;
    // Resumes every paused job; failed ones stay failed.
    virtual void resumeAll() = 0;
    // Resumes every job paused because the sign-in had expired.
    virtual void resumeAuthPaused() = 0;
    // Registers a finished file already on disk as a completed job: none
    // when a job of its media file exists or a job already has that path.
    // No event, no notice of completion, no file touched. Throws
    // std::logic_error once disposed.
    virtual std::optional<DownloadJob>
    adoptCompleted(const FileSnapshot& snapshot, const QString& path,
                   std::optional<UtcTime> completedAt = std::nullopt) = 0;
    // Removes a completed job, then its video, metadata and subtitle files
    // and the folders they leave empty below the download root.
    virtual QCoro::Task<void> deleteCompleted(QString jobId) = 0;
    // How many ordinary jobs run at once, 1 to 3.
    virtual int maxConcurrent() const = 0;
    virtual void setMaxConcurrent(int count) = 0;

    // ---- readers of a growing file ------------------------------------
    //
    // A reader attaches once for each address it hands out and detaches
    // when it lets go of it. It reads in a loop: where availableFrom gives
    // bytes at its position it calls focus there and reads them from
    // readablePath; where it gives none it calls focus and waitForData.
    // While a reader is attached, the path it was given stays readable,
    // also across the moment the partial file becomes the finished one.

    // Counts a reader; a paused or failed job resumes. Attached jobs run
    // beside the limit of concurrent jobs and cannot be paused.
    virtual void attach(const QString& jobId) = 0;
    // Drops a reader; with the last one the run forgets its focus.
    virtual void detach(const QString& jobId) = 0;
    virtual bool isAttached(const QString& jobId) const = 0;
    // The reader reads at this offset next: its chunk is fetched before all
    // others, with a worker of its own while there is room for one.
    // Offsets outside the file are ignored.
    virtual void focus(const QString& jobId, qint64 offset) = 0;
    // Where the file's container keeps its index: [start, end) byte ranges
    // fetched right after the first chunks.
    virtual void setIndexRanges(const QString& jobId,
                                std::vector<std::pair<qint64, qint64>> ranges) = 0;
    // Bytes on disk from the offset on without a gap; 0 outside the file.
    virtual qint64 availableFrom(const QString& jobId, qint64 offset) const = 0;
    // Bytes on disk from the start in whole chunks (the size once done).
    virtual qint64 availableContiguousBytes(const QString& jobId) const = 0;
    // Whether the file's last chunk is on disk.
    virtual bool isTailAvailable(const QString& jobId) const = 0;
    // Where the bytes can be read, none before the partial file exists.
    virtual std::optional<QString> readablePath(const QString& jobId) const = 0;
    // Completes when more of the job's data is on disk, its run ended, or
    // after a second at the latest; never fails.
    virtual QCoro::Task<void> waitForData(QString jobId) = 0;

    // Stops the engine once: running downloads end, the change notices stop.
    virtual QCoro::Task<void> dispose() = 0;
};

// Builds the app's one engine from the paths, the HTTP client, the
// free-space query and the preferences (download_entries.cpp).
std::shared_ptr<DownloadEngine> buildDownloadEngine(reg::Ref& ref);

// The app's single download engine, built once per registry: it watches
// only entries that never change after start. Readers that find none (a
// test without downloads) treat that as an empty job list.
extern const reg::ValueProvider<std::shared_ptr<DownloadEngine>> engineProvider;

// What else a finished download sets off after its notification; the
// offline library's saving of the title's artwork fills it in. Called on
// the event loop and never awaited, so a completion never waits on it.
using CompletedHook = std::function<void(const DownloadJob& job)>;
extern const reg::ValueProvider<CompletedHook> downloadCompletedHookProvider;

} // namespace ombla
