#pragma once

#include "core/async.h"
#include "downloads/chunk_bitmap.h"
#include "downloads/download_job.h"
#include "downloads/speed_meter.h"

#include <QByteArray>
#include <QString>

#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

namespace http {
class HttpClient;
}
using http::HttpClient;
class HttpDownloadEngine;

// The live state of one running job: made by the engine when it starts the
// job, dropped when the job's run loop has ended. The run loop and its
// transfers fill the working fields.
class DownloadRun
{
public:
    explicit DownloadRun(std::shared_ptr<DownloadJob> job);
    DownloadRun(const DownloadRun&) = delete;
    DownloadRun& operator=(const DownloadRun&) = delete;

    std::shared_ptr<DownloadJob> job;
    // Chosen at the start of each attempt.
    std::shared_ptr<HttpClient> client;
    // Set by pause, cancel and dispose; never cleared. A stopped run no
    // longer changes its job's status.
    bool stopped = false;
    // The partial file is about to become the finished file.
    bool finalizing = false;
    // Cancels every request of the attempt; replaced at each attempt.
    CancelToken requestCancel;
    // The entity tag the attempt works against.
    QString etag;
    // Bytes received so far of the chunks being fetched, by chunk index.
    std::map<qint64, qint64> inFlight;
    // The chunks whose body a worker is reading now (not those waiting out
    // a back-off), with when the last news of each came (its request sent
    // or a piece written), on the Scheduler's monotonic clock.
    std::map<qint64, qint64> receiving;
    std::set<qint64> taken;
    std::set<qint64> urgent;
    std::optional<qint64> focusOffset;
    std::vector<std::pair<qint64, qint64>> indexRanges;
    // Adds one worker; set only while an attempt's workers run.
    std::function<void()> spawnWorker;
    SpeedMeter meter;
    int workers = 0;
    int waitingWorkers = 0;
    // The chunks on disk while the attempt transfers; none before the
    // attempt has checked its partial file, and after a restart.
    std::optional<ChunkBitmap> bitmap;
    // The first failure a worker recorded for the whole attempt.
    std::exception_ptr error;
    // The attempt's clients of their own, each with its own connection
    // pool; made from the attempt's chosen client as the workers need them.
    std::vector<std::shared_ptr<HttpClient>> transferClients;
    // Pending waits by id: each sleeps on its token, which stop and abort end.
    std::map<std::uint64_t, CancelToken> sleepers;
    std::uint64_t nextSleeper = 1;
    // Workers that let a reader's chunk go first (see readerFirstWaitMs),
    // each waiting on its token.
    std::map<std::uint64_t, CancelToken> yielding;

    // Stops the run: marks it, cancels its requests and ends its waits.
    void stop();
    // Ends the attempt with the failure: the first one recorded stays; the
    // requests are cancelled and every wait ends.
    void abort(std::exception_ptr failure);
    // Completes after ms, at once when stopped, early on stop or abort.
    // A free function over the run, which the wait keeps alive.
    static QCoro::Task<void> sleep(std::shared_ptr<DownloadRun> run, qint64 ms);
    // A wait of a worker that lets a reader go first: completes after ms,
    // or early on wakeYielding, stop and abort.
    static QCoro::Task<void> yieldFor(std::shared_ptr<DownloadRun> run, qint64 ms);
    // Ends every yielding wait, for them to look again: an urgent chunk has
    // its lead or is no longer received, or the reader left.
    void wakeYielding();

    bool hasEnded() const { return m_end->ended; }
    // Completes once the run loop has ended (at once when it has).
    QCoro::Task<void> ended();
    // Called by the engine when the run loop has ended; waiters resume after
    // the current piece of work, never inside the run's own completion.
    void markEnded();

private:
    void _wakeSleepers();

    struct End
    {
        bool ended = false;
        std::vector<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<End> m_end = std::make_shared<End>();
};

// What runs one job and knows its partial files: the run loop with its
// failure handling and the chunked transfer. The engine only decides when a
// job runs and keeps the list.
class DownloadRunLoop
{
public:
    virtual ~DownloadRunLoop() = default;
    // Runs the job until it is finished, has failed, is paused or its run is
    // stopped. Changes the job through the engine's _setStatus, _event and
    // _updateBytes only.
    virtual QCoro::Task<void> run(HttpDownloadEngine& engine, std::shared_ptr<DownloadRun> run) = 0;
    // Bytes of the chunks the job's chunk-state file records as done; 0 when
    // there is no usable state.
    virtual qint64 recordedBytes(const DownloadJob& job) = 0;
    // Deletes the job's partial file and its chunk-state files.
    virtual void deletePartial(const DownloadJob& job) = 0;
    // Writes the job list file through the same file steps as the chunk
    // state, so that a cut of the power leaves the old list or the new one.
    // Throws std::system_error.
    virtual void saveList(const QString& path, const QByteArray& document);
    // The chunks the job's chunk-state file records, when it agrees with
    // the partial file; none otherwise.
    virtual std::optional<ChunkBitmap> recordedBitmap(const DownloadJob& job);
    virtual bool hasPartial(const DownloadJob& job);
};

} // namespace ombla
