#pragma once

// What the run loop, the chunked transfer and the finishing step share
// about one run. Internal to the download engine.

#include "core/async.h"
#include "downloads/chunked_transfer.h"
#include "downloads/http_download_engine.h"

#include <QUrl>

#include <coroutine>
#include <memory>
#include <vector>

namespace ombla::transfer {

// Counts live workers; the attempt waits until none is left.
struct WorkerLatch
{
    int live = 0;
    std::coroutine_handle<> waiter;
    void add() { ++live; }
    void done()
    {
        if (--live == 0 && waiter)
            std::exchange(waiter, {}).resume();
    }
};

struct Attempt
{
    Attempt(HttpDownloadEngine* e, std::shared_ptr<DownloadRun> r,
            std::shared_ptr<ChunkedRunLoop> l, std::shared_ptr<int> c)
        : engine(e), alive(e->alive()), run(std::move(r)), loop(std::move(l)), files(loop->files()),
          config(e->config()), counter(std::move(c))
    {}

    HttpDownloadEngine* engine;
    AliveToken::Watch alive;
    std::shared_ptr<DownloadRun> run;
    std::shared_ptr<ChunkedRunLoop> loop;
    std::shared_ptr<TransferFiles> files;
    EngineConfig config;
    // The run loop's attempt counter, which every finished chunk resets.
    std::shared_ptr<int> counter;
    // Where the probe was answered from: the run's origin and base.
    QUrl probeUrl;
    WorkerLatch latch;
    int started = 0;

    DownloadJob& job() const { return *run->job; }
    // Whether the attempt must end here: the run was stopped or the engine
    // is gone.
    bool over() const { return !alive || run->stopped; }
    QString filePath() const;
    qint64 readTimeoutMs() const { return qint64(config.readTimeout.count()); }
    std::chrono::milliseconds backoff(int attempt) const;
    // The run's own client for worker slot n (0 for the probe and the
    // side files), made from the attempt's chosen client on first use.
    std::shared_ptr<HttpClient> client(int slot);
};

// One attempt, from the probe to the finished file.
QCoro::Task<void> download(std::shared_ptr<Attempt> a);
// The finishing step once every chunk is on disk.
QCoro::Task<void> finalize(std::shared_ptr<Attempt> a);
// Finishing after the file already has its name: side files, metadata,
// the completed job.
QCoro::Task<void> finishPlaced(std::shared_ptr<Attempt> a);
// Whether a crash left the finished file in place but the job unsaved.
bool isPlacedButUnsaved(const Attempt& a);

// The request, with its failures as job failures.
QCoro::Task<http::Response> sendRequest(std::shared_ptr<Attempt> a, std::shared_ptr<HttpClient> c,
                                        http::Request request);
// A failure of a chunk's body or file steps as a job failure.
std::exception_ptr asJobFailure(const Attempt& a, std::exception_ptr failure);
void writeState(const Attempt& a);
void deletePartialNow(TransferFiles& files, const DownloadJob& job);

} // namespace ombla::transfer
