// Readers of a job's growing file: a stream plays the partial file while
// the engine fetches it, pulling the chunk at the reader's position ahead of
// the others.

#include "core/scheduler.h"
#include "downloads/http_download_engine.h"

#include <algorithm>

namespace ombla {

void HttpDownloadEngine::attach(const QString& jobId)
{
    const JobPtr job = _find(jobId);
    if (!job)
        return;
    _setAttachCount(jobId, attachCount(jobId) + 1);
    if (job->status == DownloadStatus::paused || job->status == DownloadStatus::failed)
        resume(jobId);
    _pump();
}

void HttpDownloadEngine::detach(const QString& jobId)
{
    const int count = attachCount(jobId);
    if (count > 1) {
        _setAttachCount(jobId, count - 1);
        _pump();
        return;
    }
    _setAttachCount(jobId, 0);
    if (const auto run = runFor(jobId)) {
        // An ordinary download goes on from the front.
        run->focusOffset.reset();
        run->urgent.clear();
        // Nothing is urgent any more: workers that let a reader go first go on.
        if (!run->yielding.empty())
            run->wakeYielding();
    }
    if (const JobPtr job = _find(jobId);
        job && job->status == DownloadStatus::completed && m_runLoop->hasPartial(*job)) {
        // The partial file's name was kept for the readers of a file that
        // finished under them; the last one has let go of it. (Before the
        // job is completed, finishing drops it once no reader is left.)
        m_runLoop->deletePartial(*job);
    }
    _pump();
}

void HttpDownloadEngine::focus(const QString& jobId, qint64 offset)
{
    const JobPtr job = _find(jobId);
    if (!job || job->status == DownloadStatus::completed)
        return;
    const auto run = runFor(jobId);
    const bool running = run && !run->stopped;
    // A player's range request may name any offset: one outside the file
    // would point past the chunk bitmap.
    const qint64 size = running && run->bitmap ? run->bitmap->size : job->file.size;
    if (offset < 0 || (size > 0 && offset >= size))
        return;
    if (!running) {
        m_focusOffsets[jobId] = offset;
        if (job->status == DownloadStatus::paused || job->status == DownloadStatus::failed)
            resume(jobId);
        else
            _pump();
        return;
    }
    run->focusOffset = offset;
    if (!run->bitmap)
        return;
    const ChunkBitmap& b = *run->bitmap;
    if (b.count == 0)
        return;
    const qint64 chunk = std::min(offset / b.chunkSize, b.count - 1);
    if (b.isDone(chunk) || run->taken.contains(chunk))
        return;
    run->urgent.insert(chunk);
    if (run->spawnWorker) {
        // A copy: a worker that ends at once may clear the run's own.
        const auto spawn = run->spawnWorker;
        spawn();
    }
}

void HttpDownloadEngine::setIndexRanges(const QString& jobId,
                                        std::vector<std::pair<qint64, qint64>> ranges)
{
    if (const auto run = runFor(jobId))
        run->indexRanges = ranges;
    m_indexRanges[jobId] = std::move(ranges);
}

std::optional<ChunkBitmap> HttpDownloadEngine::_bitmapOf(const DownloadJob& job) const
{
    if (const auto run = runFor(job.id); run && run->bitmap)
        return run->bitmap;
    return m_runLoop->recordedBitmap(job);
}

qint64 HttpDownloadEngine::availableFrom(const QString& jobId, qint64 offset) const
{
    const JobPtr job = _find(jobId);
    if (!job || offset < 0)
        return 0;
    if (job->status == DownloadStatus::completed)
        return std::max<qint64>(0, job->file.size - offset);
    const auto run = runFor(jobId);
    const bool own = run && run->bitmap;
    const std::optional<ChunkBitmap> b = own ? run->bitmap : m_runLoop->recordedBitmap(*job);
    if (!b || b->chunkSize <= 0 || offset >= b->size)
        return 0;
    qint64 chunk = offset / b->chunkSize;
    qint64 end = offset;
    while (chunk < b->count && b->isDone(chunk)) {
        end = b->chunkStart(chunk) + b->chunkLength(chunk);
        ++chunk;
    }
    if (own && chunk < b->count) {
        // Bytes of the chunk being received count once they are written.
        if (const auto it = run->inFlight.find(chunk); it != run->inFlight.end())
            end = std::max(end, b->chunkStart(chunk) + std::min(it->second, b->chunkLength(chunk)));
    }
    return std::max<qint64>(0, end - offset);
}

qint64 HttpDownloadEngine::availableContiguousBytes(const QString& jobId) const
{
    const JobPtr job = _find(jobId);
    if (!job)
        return 0;
    if (job->status == DownloadStatus::completed)
        return job->file.size;
    const auto b = _bitmapOf(*job);
    return b ? b->contiguousBytes() : 0;
}

bool HttpDownloadEngine::isTailAvailable(const QString& jobId) const
{
    const JobPtr job = _find(jobId);
    if (!job)
        return false;
    if (job->status == DownloadStatus::completed)
        return true;
    const auto b = _bitmapOf(*job);
    return b && b->count > 0 && b->isDone(b->count - 1);
}

std::optional<QString> HttpDownloadEngine::readablePath(const QString& jobId) const
{
    const JobPtr job = _find(jobId);
    if (!job)
        return std::nullopt;
    if (job->status == DownloadStatus::completed)
        return job->destPath;
    if (m_runLoop->hasPartial(*job))
        return job->partPath();
    // Put in place and not yet saved as completed (its subtitles are being
    // fetched): the bytes are whole at the destination already.
    if (const auto run = runFor(jobId); run && run->finalizing)
        return job->destPath;
    return std::nullopt;
}

QCoro::Task<void> HttpDownloadEngine::waitForData(QString jobId)
{
    const auto alive = m_life.watch();
    const std::uint64_t id = m_nextDataWaiter++;
    CancelToken token;
    m_dataWaiters[jobId].emplace(id, token);
    auto waiting = sleepOrCancel(kDataWaitMs, token);
    co_await std::move(waiting);
    if (!alive)
        co_return;
    if (const auto it = m_dataWaiters.find(jobId); it != m_dataWaiters.end()) {
        it->second.erase(id);
        if (it->second.empty())
            m_dataWaiters.erase(it);
    }
}

void HttpDownloadEngine::_dataWritten(const QString& jobId)
{
    const auto it = m_dataWaiters.find(jobId);
    if (it == m_dataWaiters.end())
        return;
    std::vector<CancelToken> waking;
    for (const auto& [id, token] : it->second)
        waking.push_back(token);
    m_dataWaiters.erase(it);
    Scheduler::instance().singleShot(0, [waking]() mutable {
        for (CancelToken& token : waking)
            token.cancel();
    });
}

} // namespace ombla
