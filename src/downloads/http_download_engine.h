#pragma once

#include "core/async.h"
#include "core/broadcast.h"
#include "core/disk_space.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "downloads/download_names.h"
#include "downloads/download_run.h"

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ombla {

// Retry delay of the given attempt (0 after the first failure in a row);
// the random source gives values in [0, 1) and may be empty.
using BackoffFn =
    std::function<std::chrono::milliseconds(int attempt, std::function<double()> random)>;

// The engine's fixed settings. There are no defaults: the one place that
// builds the engine gives every field, and the engine refuses a zero.
struct EngineConfig
{
    // Chunk size of a new partial file of an ordinary job, and of a job
    // that feeds a stream.
    qint64 chunkSize;
    qint64 progressiveChunkSize;
    // Workers a run starts.
    int connections;
    // The first limit of concurrent ordinary runs (clamped to 1..3).
    int maxConcurrent;
    // Free space that must remain after a download.
    qint64 reserveBytes;
    // Longest silence of a response body before a transfer counts as stalled.
    std::chrono::milliseconds readTimeout;
    // Period of the progress tick.
    std::chrono::milliseconds tickInterval;
    BackoffFn backoff;
};

// One change of the engine: structural when the list or a job's status
// changed, not for progress ticks, the end of a run or a repeated wait.
struct EngineChange
{
    bool structural = false;
};

// The download engine of the app: keeps the job list in `downloads.json`,
// decides which jobs run and hands each running job to the run loop.
// Everything runs on the event loop; operations and run loops interleave
// only where they wait.
//
// Each job belongs to the server it was queued for. Jobs of another server
// stay in the list file as they are but are not run, listed, looked up or
// reported until that server is current again; they still keep their file
// names taken.
class HttpDownloadEngine final : public DownloadEngine
{
public:
    using EventFn = std::function<void(const QString& name, const Json& fields)>;
    using CompletedFn = std::function<void(const DownloadJob& job)>;
    // Asked before every run of a job, and awaited; none, or a failure,
    // leaves the run on the engine's own client.
    using ClientForJobFn =
        std::function<QCoro::Task<std::shared_ptr<HttpClient>>(const DownloadJob& job)>;

    static constexpr const char* kListFileName = "downloads.json";

    // diskSpace may be null (the platform's own is used where there is one);
    // downloadRoot and serverOrigin are asked afresh at every use.
    HttpDownloadEngine(EngineConfig config, std::shared_ptr<HttpClient> client,
                       std::shared_ptr<DiskSpaceProvider> diskSpace,
                       std::function<QString()> downloadRoot, CompletedFn onCompleted,
                       EventFn onEvent, QString stateDir, std::function<QString()> serverOrigin,
                       std::shared_ptr<DownloadRunLoop> runLoop,
                       PathRules pathRules = PathRules::native());
    ~HttpDownloadEngine() override;
    HttpDownloadEngine(const HttpDownloadEngine&) = delete;
    HttpDownloadEngine& operator=(const HttpDownloadEngine&) = delete;

    void init() override;
    Listening listenChanges(ChangeFn fn) override;
    std::vector<DownloadJob> jobs() const override;
    std::optional<DownloadJob> jobById(const QString& jobId) const override;
    std::optional<DownloadJob> jobForMediaFile(qint64 mediaFileId) const override;
    std::vector<Json> reports() const override;
    DownloadJob enqueue(const FileSnapshot& file, bool progressive = false) override;
    void pause(const QString& jobId) override;
    void resume(const QString& jobId) override;
    QCoro::Task<void> cancel(QString jobId) override;
    void reorder(const QString& jobId, int index) override;
    void pauseAll() override;
    void resumeAll() override;
    void resumeAuthPaused() override;
    int maxConcurrent() const override { return m_maxConcurrent; }
    void setMaxConcurrent(int count) override;
    QCoro::Task<void> dispose() override;

    void attach(const QString& jobId) override;
    void detach(const QString& jobId) override;
    bool isAttached(const QString& jobId) const override { return attachCount(jobId) > 0; }
    void focus(const QString& jobId, qint64 offset) override;
    void setIndexRanges(const QString& jobId,
                        std::vector<std::pair<qint64, qint64>> ranges) override;
    qint64 availableFrom(const QString& jobId, qint64 offset) const override;
    qint64 availableContiguousBytes(const QString& jobId) const override;
    bool isTailAvailable(const QString& jobId) const override;
    std::optional<QString> readablePath(const QString& jobId) const override;
    QCoro::Task<void> waitForData(QString jobId) override;
    // The longest a waitForData waits.
    static constexpr qint64 kDataWaitMs = 1000;

    std::optional<DownloadJob>
    adoptCompleted(const FileSnapshot& snapshot, const QString& path,
                   std::optional<UtcTime> completedAt = std::nullopt) override;
    // Removes a completed job, then its video, metadata and subtitle files
    // and the folders they leave empty below the download root.
    QCoro::Task<void> deleteCompleted(QString jobId) override;

    // Tells the engine the current server may have changed: runs of jobs of
    // another server stop, and jobs of the current one may start.
    void serverChanged();

    // May give another client for a job (a travel box); none at first.
    ClientForJobFn clientForJob;

    const EngineConfig& config() const { return m_config; }
    const std::shared_ptr<HttpClient>& client() const { return m_client; }
    const std::shared_ptr<DiskSpaceProvider>& diskSpace() const { return m_diskSpace; }
    QString downloadRoot() const { return m_downloadRoot ? m_downloadRoot() : QString(); }
    const CompletedFn& onCompleted() const { return m_onCompleted; }
    const PathRules& pathRules() const { return m_pathRules; }
    QString listFilePath() const;
    bool isDisposed() const { return m_disposed; }
    AliveToken::Watch alive() const { return m_life.watch(); }

    // ---- for the run loop, the transfer and streaming ------------------

    // Ignored once the run is stopped or the engine disposed, so a job that
    // was running when the app quit keeps its saved status.
    void _setStatus(DownloadRun& run, DownloadStatus status,
                    std::optional<QString> error = std::nullopt,
                    std::optional<QString> code = std::nullopt);
    // A usage event with the job's common fields first, then extra's keys.
    void _event(const QString& name, const DownloadJob& job, const Json& extra = Json::object());
    // bytesDone = done chunks plus the chunks in flight, at most the size.
    void _updateBytes(DownloadRun& run, qint64 doneChunkBytes);
    // The path, or a numbered variant no job of the list has.
    QString _uniqueDest(const QString& path) const;
    void _save();
    void _notify(bool structural);
    void _pump();
    // Readers of a job's growing file: attached jobs run beyond the limit.
    int attachCount(const QString& jobId) const;
    void _setAttachCount(const QString& jobId, int count);
    // Ends every waitForData of the job; called once the bytes are written
    // (not synced: readers read through the same page cache) or a chunk is
    // done, and when the job's run ends. The waits resume after the
    // current piece of work, never inside the writer's.
    void _dataWritten(const QString& jobId);
    // The running job's live state, if it runs.
    std::shared_ptr<DownloadRun> runFor(const QString& jobId) const;

private:
    using JobPtr = std::shared_ptr<DownloadJob>;

    QString _currentOrigin() const;
    bool _isCurrent(const DownloadJob& job) const;
    // Every job in queue order (ties in list order), or those of the
    // current server only.
    std::vector<JobPtr> _ordered(bool currentOnly) const;
    JobPtr _find(const QString& jobId) const;
    JobPtr _findForMediaFile(qint64 mediaFileId) const;
    void _start(const JobPtr& job);
    QCoro::Task<void> _drive(std::shared_ptr<DownloadRun> run);
    void _runEnded(const std::shared_ptr<DownloadRun>& run);
    void _tick();
    void _stopForeignRuns();
    // The chunks on disk: the run's, else those of the chunk-state file.
    std::optional<ChunkBitmap> _bitmapOf(const DownloadJob& job) const;

    EngineConfig m_config;
    std::shared_ptr<HttpClient> m_client;
    std::shared_ptr<DiskSpaceProvider> m_diskSpace;
    std::function<QString()> m_downloadRoot;
    CompletedFn m_onCompleted;
    EventFn m_onEvent;
    QString m_stateDir;
    std::function<QString()> m_serverOrigin;
    std::shared_ptr<DownloadRunLoop> m_runLoop;
    PathRules m_pathRules;

    // The stored text of each job's entry and the job it was made from.
    struct SavedEntry
    {
        DownloadJob job;
        QByteArray text;
    };
    std::map<QString, SavedEntry> m_savedEntries;
    qsizetype m_savedBytes = 0;
    // In insertion order; the queue position orders display and scheduling.
    std::vector<JobPtr> m_jobs;
    std::map<QString, std::shared_ptr<DownloadRun>> m_runs;
    std::map<QString, int> m_attachCounts;
    // Noted while the job had no run; the next run starts there.
    std::map<QString, qint64> m_focusOffsets;
    std::map<QString, std::vector<std::pair<qint64, qint64>>> m_indexRanges;
    std::map<QString, std::map<std::uint64_t, CancelToken>> m_dataWaiters;
    std::uint64_t m_nextDataWaiter = 1;
    Broadcast<EngineChange> m_changes;
    Timer m_tick;
    Timer m_pumpSoon;
    int m_maxConcurrent = 1;
    bool m_initialized = false;
    bool m_disposed = false;
    AliveToken m_life;
};

} // namespace ombla
