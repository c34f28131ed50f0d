/*
 * Keeps the waits of one running job and ends them early when the run stops or its attempt fails.
 * Each wait sleeps on a cancel token filed in one of two maps; stop and abort cancel the tokens of
 * both, wakeYielding those of one. Code that needs the run to be over awaits ended, and markEnded
 * hands those coroutines to the Scheduler.
 */
#include "downloads/download_run.h"

#include "core/json_file.h"
#include "core/scheduler.h"

#include <QFileInfo>

namespace ombla {

namespace {
struct RunEndAwaiter
{
    bool ready;
    std::vector<std::coroutine_handle<>>* waiters;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<> h) { waiters->push_back(h); }
    void await_resume() const noexcept {}
};

void wakeAll(const std::map<std::uint64_t, CancelToken>& waits)
{
    // A woken wait leaves its map as it resumes: wake copies.
    std::vector<CancelToken> waking;
    for (const auto& [id, token] : waits)
        waking.push_back(token);
    for (CancelToken& token : waking)
        token.cancel();
}

// Holds the run by value so that the map still exists for the erase after the wait. Both maps draw
// ids from one counter: a sleep may get 1 and the next yield 2.
QCoro::Task<void> waitIn(std::shared_ptr<DownloadRun> run,
                         std::map<std::uint64_t, CancelToken> DownloadRun::*waits, qint64 ms)
{
    const std::uint64_t id = run->nextSleeper++;
    CancelToken token;
    ((*run).*waits).emplace(id, token);
    auto waiting = ombla::sleepOrCancel(ms, token);
    co_await std::move(waiting);
    ((*run).*waits).erase(id);
}
} // namespace

DownloadRun::DownloadRun(std::shared_ptr<DownloadJob> j) : job(std::move(j)) {}

void DownloadRun::stop()
{
    stopped = true;
    if (!requestCancel.isCancelled())
        requestCancel.cancel();
    _wakeSleepers();
}

void DownloadRun::abort(std::exception_ptr failure)
{
    // Cancelling the requests below can make other workers fail in turn; their errors must not
    // replace the cause.
    if (!error)
        error = std::move(failure);
    if (!requestCancel.isCancelled())
        requestCancel.cancel();
    _wakeSleepers();
}

void DownloadRun::_wakeSleepers()
{
    wakeAll(sleepers);
    wakeAll(yielding);
}

void DownloadRun::wakeYielding()
{
    wakeAll(yielding);
}

QCoro::Task<void> DownloadRun::sleep(std::shared_ptr<DownloadRun> run, qint64 ms)
{
    if (run->stopped)
        co_return;
    auto waiting = waitIn(std::move(run), &DownloadRun::sleepers, ms);
    co_await std::move(waiting);
}

QCoro::Task<void> DownloadRun::yieldFor(std::shared_ptr<DownloadRun> run, qint64 ms)
{
    // A recorded error counts here too: abort has already done its waking, so a wait begun
    // afterwards would run its full time.
    if (run->stopped || run->error)
        co_return;
    auto waiting = waitIn(std::move(run), &DownloadRun::yielding, ms);
    co_await std::move(waiting);
}

QCoro::Task<void> DownloadRun::ended()
{
    // The shared state outlives this run should its owner drop it first.
    auto end = m_end;
    // Named, not a temporary: g++ 12 mishandles temporary awaiters.
    RunEndAwaiter awaiter{end->ended, &end->waiters};
    co_await awaiter;
}

void DownloadRunLoop::saveList(const QString& path, const QByteArray& document)
{
    JsonFile::writeBytesSync(path, document);
}

std::optional<ChunkBitmap> DownloadRunLoop::recordedBitmap(const DownloadJob&)
{
    return std::nullopt;
}

bool DownloadRunLoop::hasPartial(const DownloadJob& job)
{
    return QFileInfo(job.partPath()).isFile();
}

void DownloadRun::markEnded()
{
    if (m_end->ended)
        return;
    m_end->ended = true;
    // The callback holds only the handle, so it does not need this run to be alive when it fires.
    for (auto h : std::exchange(m_end->waiters, {}))
        Scheduler::instance().singleShot(0, [h]() { h.resume(); });
}

} // namespace ombla
