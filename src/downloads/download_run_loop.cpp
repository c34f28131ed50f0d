/*
 * Drives one job through repeated transfer attempts until one succeeds, the run is stopped, or an
 * error calls for the user. The type of exception an attempt throws decides what follows: pause,
 * fail, start over from nothing, or wait and try again. The engine owns the status, the events and
 * the saved list, so outcomes go through its methods, while the attempt counter and the chunk
 * bitmap carry over from one attempt to the next. The rest reads back the progress recorded beside
 * a partial file and removes such files.
 */
#include "api/http_client.h"
#include "core/app_log.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "downloads/chunked_transfer.h"
#include "downloads/download_failures.h"
#include "downloads/transfer_attempt.h"

namespace ombla {

namespace {

const QString kRunLoopLog = QStringLiteral("downloads");

void _failJob(HttpDownloadEngine& engine, DownloadRun& run, const QString& message,
              const QString& code)
{
    engine._setStatus(run, DownloadStatus::failed, message, code);
    engine._event(QStringLiteral("download_failed"), *run.job,
                  Json{{"reason", json::str(code)}, {"message", json::str(message)}});
}

// Takes its arguments by value because it runs detached and outlives the call that started it.
// Counting starts at 1 since deletePartial has already made the first try: with a limit of 4,
// three more follow here. Paths that could be removed leave the list, so later rounds touch only
// what is left.
QCoro::Task<void> _retryDeletes(std::shared_ptr<TransferFiles> files, std::vector<QString> paths)
{
    for (int tries = 1; tries < ChunkedRunLoop::kDeleteTries && !paths.empty(); ++tries) {
        auto waiting = sleep(ChunkedRunLoop::kFileRetryMs);
        co_await std::move(waiting);
        std::erase_if(paths, [&files](const QString& p) { return files->remove(p); });
    }
    if (!paths.empty())
        appLog().warn(kRunLoopLog, QStringLiteral("could not delete a partial file"));
}

// The loop and the run are kept alive by their shared pointers, but the engine is a plain pointer.
// After every suspension `alive` has to be tested before the engine is touched, which is why it
// comes first in the loop condition.
QCoro::Task<void> _runJob(std::shared_ptr<ChunkedRunLoop> loop, HttpDownloadEngine* engine,
                          std::shared_ptr<DownloadRun> run)
{
    const auto alive = engine->alive();
    auto counter = std::make_shared<int>(0);
    while (alive && !run->stopped && !engine->isDisposed()) {
        auto a = std::make_shared<transfer::Attempt>(engine, run, loop, counter);
        // C++ does not allow co_await inside a catch handler. The exception is therefore kept here
        // and sorted out below, and a handler that wants a delay only fills in `wait`.
        std::exception_ptr failure;
        try {
            auto attempt = transfer::download(a);
            co_await std::move(attempt);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        // A stopped run is not a failure: whoever stopped it has set the job's status or will, so
        // nothing is recorded here.
        if (!alive || run->stopped)
            co_return;
        DownloadJob& job = *run->job;
        std::optional<qint64> wait;
        try {
            std::rethrow_exception(failure);
        } catch (const DiskFullError& e) {
            // The job is paused, not failed, and keeps its partial file, so a resume can go on
            // from the recorded chunks. The code is what statusLabel reads to name the reason.
            engine->_setStatus(*run, DownloadStatus::paused, e.reason(),
                               QStringLiteral("disk_full"));
            engine->_event(QStringLiteral("disk_low"), job, Json{{"reason", "disk_full"}});
            engine->_event(QStringLiteral("download_paused"), job, Json{{"reason", "disk_full"}});
            co_return;
        } catch (const NoSpaceError& e) {
            _failJob(*engine, *run, e.reason(), QStringLiteral("no_space"));
            engine->_event(QStringLiteral("disk_low"), job,
                           Json{{"free_bytes", e.freeBytes}, {"needed_bytes", e.neededBytes}});
            co_return;
        } catch (const NotFoundError&) {
            _failJob(*engine, *run, sentence::kGone, QStringLiteral("not_found"));
            co_return;
        } catch (const AuthError&) {
            // resumeAuthPaused looks for exactly this code to restart such jobs. The event reports
            // the same case under the word `unauthorized`.
            engine->_setStatus(*run, DownloadStatus::paused, sentence::kSignIn,
                               QStringLiteral("auth"));
            engine->_event(QStringLiteral("download_paused"), job,
                           Json{{"reason", "unauthorized"}});
            co_return;
        } catch (const RestartError& e) {
            ++job.retries;
            // Sent before bytesDone is cleared, so the event still tells how much had been
            // received when the transfer started over.
            engine->_event(QStringLiteral("download_retry"), job,
                           Json{{"reason", json::str(e.reason())}, {"restart", true}});
            transfer::deletePartialNow(*loop->files(), job);
            job.bytesDone = 0;
            // Files, byte count and bitmap go together: a bitmap left behind would mark chunks as
            // done in a partial file that no longer exists.
            run->bitmap.reset();
            // The first restart in a row repeats at once.
            if (*counter > 0)
                wait = a->backoff(*counter).count();
            ++*counter;
        } catch (const StoppedError&) {
            co_return;
        } catch (...) {
            QString said;
            try {
                std::rethrow_exception(failure);
            } catch (const TransientError& e) {
                said = e.reason();
            } catch (...) {
                // Errors that carry no sentence of their own are still tried again; only the text
                // shown for them differs.
                said = friendlySentence(failure);
            }
            ++job.retries;
            job.lastError = said;
            // A job already shown as waiting gets its new retry count and error saved, but no
            // second `download_retry` event and no structural notice.
            if (job.status == DownloadStatus::waiting) {
                engine->_save();
                engine->_notify(false);
            } else {
                engine->_setStatus(*run, DownloadStatus::waiting, said);
                engine->_event(QStringLiteral("download_retry"), job,
                               Json{{"reason", json::str(said)}});
            }
            wait = a->backoff(*counter).count();
            ++*counter;
        }
        // Without a value the next attempt starts at once. After the sleep, the loop condition
        // checks again whether the engine or the run has ended meanwhile.
        if (wait) {
            auto sleeping = DownloadRun::sleep(run, *wait);
            co_await std::move(sleeping);
        }
    }
}

} // namespace

ChunkedRunLoop::ChunkedRunLoop(std::shared_ptr<TransferFiles> files, std::function<double()> random)
    : m_files(files ? std::move(files) : TransferFiles::real()), m_random(std::move(random))
{}

QCoro::Task<void> ChunkedRunLoop::run(HttpDownloadEngine& engine, std::shared_ptr<DownloadRun> run)
{
    // The coroutine holds the loop through shared_from_this, so a ChunkedRunLoop must be owned by
    // a shared_ptr before run is called.
    return _runJob(shared_from_this(), &engine, std::move(run));
}

qint64 ChunkedRunLoop::recordedBytes(const DownloadJob& job)
{
    const auto bitmap = readBitmap(job);
    return bitmap ? bitmap->doneBytes() : 0;
}

void ChunkedRunLoop::deletePartial(const DownloadJob& job)
{
    // A file a reader still holds may refuse at first: what is left gets a
    // few more tries, 200 ms apart.
    std::vector<QString> left;
    for (const QString& path : {job.partPath(), job.statePath(), job.statePath() + ".tmp"}) {
        if (!m_files->remove(path))
            left.push_back(path);
    }
    if (!left.empty())
        detach(_retryDeletes(m_files, std::move(left)), kRunLoopLog);
}

void ChunkedRunLoop::saveList(const QString& path, const QByteArray& document)
{
    m_files->writeState(path, document);
}

// Returns a bitmap only when the state file, the partial file and the given expectations agree;
// anything else, exceptions included, gives nullopt, which callers treat as no recorded progress.
std::optional<ChunkBitmap> ChunkedRunLoop::readBitmap(const DownloadJob& job,
                                                      std::optional<QString> expectEtag,
                                                      std::optional<qint64> expectSize) const
{
    try {
        std::optional<Json> state;
        if (const auto bytes = m_files->read(job.statePath()))
            state = json::parse(*bytes);
        if (!state) {
            if (const auto bytes = m_files->read(job.statePath() + QStringLiteral(".tmp")))
                state = json::parse(*bytes);
        }
        if (!state || !state->is_object())
            return std::nullopt;
        const Json& size = json::member(*state, "size");
        const Json& chunk = json::member(*state, "chunk_size");
        if (!size.is_number() || !chunk.is_number())
            return std::nullopt;
        const qint64 s = size.get<qint64>();
        const qint64 c = chunk.get<qint64>();
        if (expectEtag &&
            json::toString(json::member(*state, "etag")).value_or(QString()) != *expectEtag)
            return std::nullopt;
        if (expectSize && s != *expectSize)
            return std::nullopt;
        // The partial file must already have the full size of the finished one, since the bitmap,
        // not the file's length, tells which parts hold data.
        if (c <= 0 || m_files->sizeOf(job.partPath()) != s)
            return std::nullopt;
        return ChunkBitmap::decode(
            s, c, json::toString(json::member(*state, "done")).value_or(QString()));
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace ombla
