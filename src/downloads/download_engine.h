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
    // Removes a completed job with its files; any other job is left alone.
    virtual QCoro::Task<void> deleteCompleted(QString jobId) = 0;
    // Moves the job among the unfinished jobs to the index (clamped).
    virtual void reorder(const QString& jobId, int index) = 0;
    virtual void pauseAll() = 0;
    // Resumes every paused job; failed ones stay failed.
    virtual void resumeAll() = 0;
    // Resumes every job paused because the sign-in had expired.
    virtual void resumeAuthPaused() = 0;
    // How many ordinary jobs run at once, 1 to 3.
    virtual int maxConcurrent() const = 0;
    virtual void setMaxConcurrent(int count) = 0;

    // Stops the engine once: running downloads end, the change notices stop.
    virtual QCoro::Task<void> dispose() = 0;
};

// Builds the app's one engine from the paths, the HTTP client, the
// free-space query and the preferences (download_entries.cpp).
std::shared_ptr<DownloadEngine> buildDownloadEngine(reg::Ref& ref);

// The app's single download engine, built once per registry: it watches
// only entries that never change after start. Readers that find none (a
// test without downloads) treat that as an empty job list.
inline const reg::ValueProvider<std::shared_ptr<DownloadEngine>>
    engineProvider("engineProvider", buildDownloadEngine);

// What else a finished download sets off after its notification; the
// offline library's saving of the title's artwork fills it in. Called on
// the event loop and never awaited, so a completion never waits on it.
using CompletedHook = std::function<void(const DownloadJob& job)>;
inline const reg::ValueProvider<CompletedHook>
    downloadCompletedHookProvider("downloadCompletedHookProvider",
                                  [](reg::Ref&) { return CompletedHook(); });

} // namespace ombla
