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

    // Every change notice from now on, until the listening ends.
    virtual Listening listenChanges(ChangeFn fn) = 0;
    // The jobs in queue order.
    virtual std::vector<DownloadJob> jobs() const = 0;
    // The completed job of that media file if there is one, else its first
    // job, else none.
    virtual std::optional<DownloadJob> jobForMediaFile(qint64 mediaFileId) const = 0;
    // One report row per job, as the server's download list takes them.
    virtual std::vector<Json> reports() const = 0;
    // Resumes every job paused because the sign-in had expired.
    virtual void resumeAuthPaused() = 0;
    // Stops the engine once: running downloads end, the change notices stop.
    virtual QCoro::Task<void> dispose() = 0;
};

// The app's single download engine. Until the engine is built there is
// none, and every reader treats that as an empty job list.
inline const reg::ValueProvider<std::shared_ptr<DownloadEngine>>
    engineProvider("engineProvider", [](reg::Ref&) { return std::shared_ptr<DownloadEngine>(); });

} // namespace ombla
