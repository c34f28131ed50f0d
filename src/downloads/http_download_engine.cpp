/*
 * Keeps the persistent queue of download jobs and decides which of them run. Queue operations
 * change a job, then save the list, tell listeners and call the scheduler, which starts a run for
 * each runnable job that has a free slot or an attached reader. Each run is driven by a detached
 * coroutine around the run loop, and when it ends it leaves the run map and schedules another look
 * at the queue. Jobs belong to the server they were queued on: those of other servers stay in the
 * saved list but are hidden and not run. Call init before expecting anything to start.
 */
#include "downloads/http_download_engine.h"

#include "core/app_log.h"
#include "core/json_file.h"

#include <QDir>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace ombla {

namespace {

const QString kEngineLog = QStringLiteral("downloads");

// `downloading` counts as runnable because the status can outlast its run, for example when a
// server change stopped it. The scheduler therefore also checks the run map before it starts a
// job.
bool _isRunnable(DownloadStatus s)
{
    return s == DownloadStatus::queued || s == DownloadStatus::downloading ||
           s == DownloadStatus::waiting;
}

// Wider than _isRunnable: paused and failed jobs keep their place in the queue and can be
// reordered.
bool _isActive(DownloadStatus s)
{
    return s != DownloadStatus::completed && s != DownloadStatus::canceled;
}

void _checkConfig(const EngineConfig& c)
{
    // maxConcurrent is not tested here because the constructor clamps it; a reserve of 0 bytes is
    // allowed.
    if (c.chunkSize <= 0 || c.progressiveChunkSize <= 0 || c.connections <= 0 ||
        c.reserveBytes < 0 || c.readTimeout.count() <= 0 || c.tickInterval.count() <= 0 ||
        !c.backoff)
        throw std::invalid_argument("EngineConfig: every field must be given");
}

std::shared_ptr<DiskSpaceProvider> _platformDiskSpace()
{
#ifdef Q_OS_WIN
    return std::make_shared<WindowsDiskSpaceProvider>();
#else
    // Only Windows checks free space before a transfer.
    return nullptr;
#endif
}

} // namespace

HttpDownloadEngine::HttpDownloadEngine(EngineConfig config, std::shared_ptr<HttpClient> client,
                                       std::shared_ptr<DiskSpaceProvider> diskSpace,
                                       std::function<QString()> downloadRoot,
                                       CompletedFn onCompleted, EventFn onEvent, QString stateDir,
                                       std::function<QString()> serverOrigin,
                                       std::shared_ptr<DownloadRunLoop> runLoop,
                                       PathRules pathRules)
    : m_config(std::move(config)), m_client(std::move(client)),
      m_diskSpace(diskSpace ? std::move(diskSpace) : _platformDiskSpace()),
      m_downloadRoot(std::move(downloadRoot)), m_onCompleted(std::move(onCompleted)),
      m_onEvent(std::move(onEvent)), m_stateDir(std::move(stateDir)),
      m_serverOrigin(std::move(serverOrigin)), m_runLoop(std::move(runLoop)), m_pathRules(pathRules)
{
    _checkConfig(m_config);
    if (!m_runLoop)
        throw std::invalid_argument("HttpDownloadEngine needs a run loop");
    // The limit stays within 1 to 3 here and in setMaxConcurrent: 0 becomes 1 and 8 becomes 3.
    m_maxConcurrent = std::clamp(m_config.maxConcurrent, 1, 3);
}

HttpDownloadEngine::~HttpDownloadEngine()
{
    // Owners dispose first; this only keeps stray runs from writing on.
    m_disposed = true;
    // Comes before the runs are stopped: a run that ends inside stop() then finds the engine gone
    // and skips _runEnded.
    m_life.kill();
    std::vector<std::shared_ptr<DownloadRun>> running;
    for (const auto& [id, run] : m_runs)
        running.push_back(run);
    for (const auto& run : running)
        run->stop();
}

QString HttpDownloadEngine::listFilePath() const
{
    return QDir(m_stateDir).filePath(QString::fromLatin1(kListFileName));
}

// ---- reading the list ------------------------------------------------------

QString HttpDownloadEngine::_currentOrigin() const
{
    return m_serverOrigin ? m_serverOrigin() : QString();
}

bool HttpDownloadEngine::_isCurrent(const DownloadJob& job) const
{
    // A job saved without an origin belongs to whichever server is current.
    return !job.serverOrigin || *job.serverOrigin == _currentOrigin();
}

std::vector<HttpDownloadEngine::JobPtr> HttpDownloadEngine::_ordered(bool currentOnly) const
{
    std::vector<JobPtr> out;
    out.reserve(m_jobs.size());
    // Asked once for the whole list, not once a job.
    const QString origin = currentOnly ? _currentOrigin() : QString();
    for (const JobPtr& j : m_jobs) {
        if (!currentOnly || !j->serverOrigin || *j->serverOrigin == origin)
            out.push_back(j);
    }
    // The sort is stable, so jobs with equal positions keep the order they have in m_jobs.
    std::stable_sort(out.begin(), out.end(),
                     [](const JobPtr& a, const JobPtr& b) { return a->queuePos < b->queuePos; });
    return out;
}

// A job of another server is reported as not found, so the operations that look a job up here
// cannot change it.
HttpDownloadEngine::JobPtr HttpDownloadEngine::_find(const QString& jobId) const
{
    for (const JobPtr& j : m_jobs) {
        if (j->id == jobId)
            return _isCurrent(*j) ? j : nullptr;
    }
    return nullptr;
}

HttpDownloadEngine::JobPtr HttpDownloadEngine::_findForMediaFile(qint64 mediaFileId) const
{
    JobPtr first;
    for (const JobPtr& j : m_jobs) {
        if (j->file.mediaFileId != mediaFileId || !_isCurrent(*j))
            continue;
        if (j->status == DownloadStatus::completed)
            return j;
        if (!first)
            first = j;
    }
    return first;
}

// Hands out copies; callers cannot change the engine's own jobs through them.
std::vector<DownloadJob> HttpDownloadEngine::jobs() const
{
    std::vector<DownloadJob> out;
    for (const JobPtr& j : _ordered(true))
        out.push_back(*j);
    return out;
}

std::optional<DownloadJob> HttpDownloadEngine::jobById(const QString& jobId) const
{
    if (auto j = _find(jobId))
        return *j;
    return std::nullopt;
}

std::optional<DownloadJob> HttpDownloadEngine::jobForMediaFile(qint64 mediaFileId) const
{
    if (auto j = _findForMediaFile(mediaFileId))
        return *j;
    return std::nullopt;
}

std::vector<Json> HttpDownloadEngine::reports() const
{
    std::vector<Json> rows;
    for (const JobPtr& j : _ordered(true))
        rows.push_back(j->toReport());
    return rows;
}

// The subscription lives in a shared pointer held by the returned Listening, whose callback ends
// it. Listeners get only the structural flag and fetch the list themselves.
DownloadEngine::Listening HttpDownloadEngine::listenChanges(ChangeFn fn)
{
    auto sub = std::make_shared<Broadcast<EngineChange>::Subscription>(
        m_changes.listen([fn = std::move(fn)](const EngineChange& c) { fn(c.structural); }));
    return Listening([sub]() { sub->reset(); });
}

int HttpDownloadEngine::attachCount(const QString& jobId) const
{
    const auto it = m_attachCounts.find(jobId);
    return it == m_attachCounts.end() ? 0 : it->second;
}

void HttpDownloadEngine::_setAttachCount(const QString& jobId, int count)
{
    // Only counts above zero are stored, so a missing entry and a count of 0 mean the same.
    if (count > 0)
        m_attachCounts[jobId] = count;
    else
        m_attachCounts.erase(jobId);
}

std::shared_ptr<DownloadRun> HttpDownloadEngine::runFor(const QString& jobId) const
{
    const auto it = m_runs.find(jobId);
    return it == m_runs.end() ? nullptr : it->second;
}

// ---- loading and saving ------------------------------------------------

void HttpDownloadEngine::init()
{
    if (m_initialized)
        return;
    // _pump does nothing until this is set, so jobs queued before init wait for the call at its
    // end.
    m_initialized = true;
    QDir().mkpath(m_stateDir);

    std::vector<JobPtr> loaded;
    // A list that is missing or is not a JSON object leaves the queue empty instead of stopping
    // the start.
    if (const auto stored = JsonFile::readSync(listFilePath()); stored && stored->is_object()) {
        const Json& entries = json::member(*stored, "jobs");
        if (entries.is_array()) {
            for (const Json& entry : entries) {
                auto job = DownloadJob::fromJson(entry);
                if (!job || job->status == DownloadStatus::canceled)
                    continue;
                loaded.push_back(std::make_shared<DownloadJob>(std::move(*job)));
            }
        }
    }
    for (const JobPtr& job : loaded) {
        m_jobs.push_back(job);
        if (job->status == DownloadStatus::completed) {
            // Byte counts are not part of the saved list. A completed job gets its full size, the
            // others what their chunk record shows.
            job->bytesDone = job->file.size;
            // A name kept for readers when the app quit under them.
            if (m_runLoop->hasPartial(*job))
                m_runLoop->deletePartial(*job);
            continue;
        }
        job->bytesDone = m_runLoop->recordedBytes(*job);
        // Another server's jobs stay as saved; a stale `downloading` of theirs
        // is still runnable once that server is current again.
        if (!_isCurrent(*job))
            continue;
        if (job->status == DownloadStatus::downloading || job->status == DownloadStatus::waiting) {
            // Nothing runs before the load, so the saved status is stale.
            job->status = DownloadStatus::queued;
            _event(QStringLiteral("download_resumed"), *job, Json{{"reason", "app_restart"}});
        }
    }
    // Every server's jobs, so that positions stay unique across them.
    std::vector<JobPtr> ordered = _ordered(false);
    // Closes gaps left by removed jobs: saved positions 2, 5 and 9 become 0, 1 and 2.
    for (std::size_t i = 0; i < ordered.size(); ++i)
        ordered[i]->queuePos = qint64(i);
    _save();
    _notify(true);
    _pump();
}

void HttpDownloadEngine::_save()
{
    // After disposal the file keeps its last contents, so runs that are winding down cannot alter
    // it.
    if (m_disposed)
        return;
    // The list is saved on the event loop at every status change, and then
    // mostly one job differs: each entry's text is kept with the job it was
    // made from and made again only when a stored field changed. The
    // document is the same bytes JsonFile::writeSync would write for it.
    QByteArray document;
    document.reserve(m_savedBytes + 64);
    document += R"({"version":1,"jobs":[)";
    std::map<QString, SavedEntry> kept;
    bool first = true;
    for (const JobPtr& j : _ordered(false)) {
        SavedEntry entry;
        if (auto it = m_savedEntries.find(j->id); it != m_savedEntries.end()) {
            // Moving is fine because the old map is replaced as a whole below.
            entry = std::move(it->second);
            // Live figures are not stored; they alone never make a new entry.
            entry.job.bytesDone = j->bytesDone;
            entry.job.speed = j->speed;
        }
        // A job seen for the first time has no text yet. If only bytesDone went from 10 to 20, the
        // lines above have made both sides equal and the old text is used again; a new status
        // makes it differ.
        if (entry.text.isEmpty() || !(entry.job == *j)) {
            entry.job = *j;
            entry.text = json::dump(j->toJson());
        }
        if (!first)
            document += ',';
        first = false;
        document += entry.text;
        kept.emplace(j->id, std::move(entry));
    }
    document += "]}";
    // Holds only jobs still in the list, so the texts of canceled ones go away here.
    m_savedEntries = std::move(kept);
    m_savedBytes = document.size();
    try {
        m_runLoop->saveList(listFilePath(), document);
    } catch (const std::exception& e) {
        // The next save writes the whole list again.
        appLog().warn(kEngineLog, QStringLiteral("could not save the job list"),
                      Json{{"error", e.what()}});
    }
}

// The flag is true when the list or a status changed and false for mere progress, so listeners can
// skip work on the frequent notices.
void HttpDownloadEngine::_notify(bool structural)
{
    if (m_disposed)
        return;
    m_changes.add(EngineChange{structural});
}

void HttpDownloadEngine::_event(const QString& name, const DownloadJob& job, const Json& extra)
{
    // Another server's jobs are nobody's business on this one.
    if (!m_onEvent || !_isCurrent(job))
        return;
    Json fields{{"media_file_id", job.file.mediaFileId},
                {"download_id", json::str(job.id)},
                {"name", json::str(job.file.displayName())},
                {"bytes_done", job.bytesDone},
                {"bytes_total", job.file.size}};
    // Extra fields are written last and replace a standard field of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        fields[it.key()] = it.value();
    m_onEvent(name, fields);
}

// ---- queue operations --------------------------------------------------

DownloadJob HttpDownloadEngine::enqueue(const FileSnapshot& file, bool progressive)
{
    if (m_disposed)
        throw std::logic_error("DownloadEngine is disposed");
    // A media file has at most one visible job. Asking again returns that job, may turn
    // progressive on but never off, and restarts it if it was paused or failed.
    if (JobPtr existing = _findForMediaFile(file.mediaFileId)) {
        if (progressive && existing->status != DownloadStatus::completed &&
            !existing->progressive) {
            existing->progressive = true;
            _save();
        }
        if (existing->status == DownloadStatus::failed ||
            existing->status == DownloadStatus::paused)
            resume(existing->id);
        return *existing;
    }

    auto job = std::make_shared<DownloadJob>();
    job->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    job->file = file;
    job->destPath = _uniqueDest(buildDestinationPath(downloadRoot(), file, m_pathRules));
    job->createdAt = utcNow();
    job->status = DownloadStatus::queued;
    // Looks at every server's jobs, so the new one goes behind all of them; with an empty list -1
    // + 1 gives position 0.
    qint64 highest = -1;
    for (const JobPtr& j : m_jobs)
        highest = std::max(highest, j->queuePos);
    job->queuePos = highest + 1;
    job->progressive = progressive;
    if (const QString origin = m_serverOrigin ? m_serverOrigin() : QString(); !origin.isEmpty())
        job->serverOrigin = origin;
    m_jobs.push_back(job);
    _event(QStringLiteral("download_queued"), *job);
    _save();
    _notify(true);
    _pump();
    // Copied after _pump, so the caller may already see the effects of a start.
    return *job;
}

void HttpDownloadEngine::pause(const QString& jobId)
{
    JobPtr job = _find(jobId);
    // A job with an attached reader is not paused, since the reader depends on the bytes still to
    // come.
    if (!job || !_isRunnable(job->status) || attachCount(jobId) > 0)
        return;
    auto run = runFor(jobId);
    // The file is being put in place; interrupting now could leave a finished download recorded as
    // paused.
    if (run && run->finalizing)
        return;
    // Stopped before the status changes: _setStatus ignores a stopped run, so its loop cannot
    // overwrite `paused` later.
    if (run)
        run->stop();
    job->status = DownloadStatus::paused;
    job->speed = 0;
    _event(QStringLiteral("download_paused"), *job);
    _save();
    _notify(true);
    _pump();
}

void HttpDownloadEngine::resume(const QString& jobId)
{
    JobPtr job = _find(jobId);
    if (!job || (job->status != DownloadStatus::paused && job->status != DownloadStatus::failed))
        return;
    // The earlier run may still be winding down. _pump then passes over the job because it is in
    // the run map, and the pump that _runEnded schedules starts it.
    job->status = DownloadStatus::queued;
    job->lastError.reset();
    job->errorCode.reset();
    _event(QStringLiteral("download_resumed"), *job);
    _save();
    _notify(true);
    _pump();
}

// The id is taken by value because the coroutine may outlive the caller's string.
QCoro::Task<void> HttpDownloadEngine::cancel(QString jobId)
{
    JobPtr job = _find(jobId);
    if (!job || job->status == DownloadStatus::completed)
        co_return;
    auto run = runFor(jobId);
    if (run && run->finalizing)
        co_return;
    if (run)
        run->stop();
    job->status = DownloadStatus::canceled;
    // The job leaves the list before the wait, so the user sees it go at once; the local pointer
    // keeps it alive for deleting its files.
    std::erase(m_jobs, job);
    _event(QStringLiteral("download_canceled"), *job);
    _save();
    _notify(true);
    const auto alive = m_life.watch();
    if (run) {
        // The partial files stay until no transfer writes to them any more.
        auto ending = run->ended();
        co_await std::move(ending);
        if (!alive)
            co_return;
    }
    m_runLoop->deletePartial(*job);
    _pump();
}

void HttpDownloadEngine::reorder(const QString& jobId, int index)
{
    std::vector<JobPtr> active;
    std::vector<JobPtr> rest;
    for (const JobPtr& j : _ordered(true))
        (_isActive(j->status) ? active : rest).push_back(j);
    const auto it =
        std::find_if(active.begin(), active.end(), [&](const JobPtr& j) { return j->id == jobId; });
    if (it == active.end())
        return;
    JobPtr job = *it;
    active.erase(it);
    // The index counts places after the job was taken out and is clamped to the list. Moving C to
    // 0 in A, B, C gives C, A, B at positions 0, 1 and 2; a completed job D follows at 3.
    const auto at = std::clamp<qsizetype>(index, 0, qsizetype(active.size()));
    active.insert(active.begin() + at, job);
    qint64 pos = 0;
    for (const JobPtr& j : active)
        j->queuePos = pos++;
    for (const JobPtr& j : rest)
        j->queuePos = pos++;
    _save();
    _notify(true);
    _pump();
}

void HttpDownloadEngine::pauseAll()
{
    // Walks a separate vector, so changes made by pause do not disturb the loop. Jobs with
    // attached readers go on, as pause refuses them.
    for (const JobPtr& j : _ordered(true)) {
        if (_isRunnable(j->status))
            pause(j->id);
    }
}

void HttpDownloadEngine::resumeAll()
{
    for (const JobPtr& j : _ordered(true)) {
        // Failed jobs are left alone; they need a resume of their own.
        if (j->status == DownloadStatus::paused)
            resume(j->id);
    }
}

void HttpDownloadEngine::resumeAuthPaused()
{
    for (const JobPtr& j : _ordered(true)) {
        if (j->status == DownloadStatus::paused && j->errorCode == QLatin1String("auth"))
            resume(j->id);
    }
}

void HttpDownloadEngine::setMaxConcurrent(int count)
{
    // A lower limit stops nothing: surplus runs finish, and _pump starts no ordinary job until a
    // slot is free.
    m_maxConcurrent = std::clamp(count, 1, 3);
    _pump();
}

void HttpDownloadEngine::serverChanged()
{
    _stopForeignRuns();
    // Structural, because the visible list now holds a different set of jobs.
    _notify(true);
    _pump();
}

QString HttpDownloadEngine::_uniqueDest(const QString& path) const
{
    // Every job counts, another server's too: two jobs never share a file.
    QStringList taken;
    for (const JobPtr& j : m_jobs)
        taken.push_back(j->destPath);
    return uniquePath(path, taken, m_pathRules);
}

// ---- scheduling --------------------------------------------------------

void HttpDownloadEngine::_stopForeignRuns()
{
    // Collected first, since stopping a run can remove it from the map being walked. The job's
    // status is not touched, so it stays runnable for when its server is current again.
    std::vector<std::shared_ptr<DownloadRun>> foreign;
    for (const auto& [id, run] : m_runs) {
        if (!run->stopped && !_isCurrent(*run->job))
            foreign.push_back(run);
    }
    for (const auto& run : foreign)
        run->stop();
}

void HttpDownloadEngine::_pump()
{
    if (m_disposed || !m_initialized)
        return;
    // A run for another server would fetch that server's file of the same id.
    _stopForeignRuns();
    const std::vector<JobPtr> ordered = _ordered(true);
    // Jobs with a reader start regardless of the limit and take no slot below. With a limit of 2,
    // one watched run and one ordinary run leave one slot free.
    for (const JobPtr& j : ordered) {
        if (attachCount(j->id) > 0 && _isRunnable(j->status) && !m_runs.contains(j->id))
            _start(j);
    }
    // A run holds its slot until its loop has ended, also once it was stopped.
    int busy = 0;
    for (const auto& [id, run] : m_runs) {
        if (attachCount(id) == 0)
            ++busy;
    }
    // Can be negative after the limit was lowered: 1 - 3 gives -2, and nothing starts.
    int free = m_maxConcurrent - busy;
    for (const JobPtr& j : ordered) {
        if (free < 1)
            break;
        if (_isRunnable(j->status) && !m_runs.contains(j->id)) {
            _start(j);
            --free;
        }
    }
}

void HttpDownloadEngine::_start(const JobPtr& job)
{
    auto run = std::make_shared<DownloadRun>(job);
    if (const auto it = m_focusOffsets.find(job->id); it != m_focusOffsets.end()) {
        run->focusOffset = it->second;
        // A focus set before the run existed applies to this run only, while index ranges stay
        // stored for later runs as well.
        m_focusOffsets.erase(it);
    }
    if (const auto it = m_indexRanges.find(job->id); it != m_indexRanges.end())
        run->indexRanges = it->second;
    // Registered before the loop is driven, so that runFor finds the run and a second pump cannot
    // start the same job twice.
    m_runs[job->id] = run;
    // The tick starts before the loop does, so a loop that ends at once
    // leaves no tick behind.
    if (!m_tick.isActive())
        m_tick = Timer::periodic(m_config.tickInterval.count(), [this]() { _tick(); });
    // Qualified because the member detach(jobId) would hide the free function of that name.
    ombla::detach(_drive(run), kEngineLog);
}

QCoro::Task<void> HttpDownloadEngine::_drive(std::shared_ptr<DownloadRun> run)
{
    const auto alive = m_life.watch();
    try {
        auto loop = m_runLoop->run(*this, run);
        co_await std::move(loop);
    } catch (const std::exception& e) {
        if (alive)
            appLog().warn(kEngineLog, QStringLiteral("run loop failed"), Json{{"error", e.what()}});
    } catch (...) {
    }
    // Leaving the map comes before markEnded, so whoever waits on ended() finds the run already
    // gone. markEnded is reached after errors too and even when the engine is dead; without it
    // cancel and dispose would wait forever.
    if (alive)
        _runEnded(run);
    run->markEnded();
}

void HttpDownloadEngine::_runEnded(const std::shared_ptr<DownloadRun>& run)
{
    const auto it = m_runs.find(run->job->id);
    // Only this very run is removed, not another one registered under the same job id.
    if (it != m_runs.end() && it->second == run)
        m_runs.erase(it);
    run->job->speed = 0;
    if (m_runs.empty())
        m_tick.cancel();
    if (m_disposed)
        return;
    // Readers waiting for data are woken, so they look at the job again instead of sleeping out
    // their timeout.
    _dataWritten(run->job->id);
    _notify(false);
    // Never start the successor from inside this run's own completion.
    m_pumpSoon = Timer::singleShot(0, [this]() { _pump(); });
}

void HttpDownloadEngine::_tick()
{
    // Speeds are refreshed and announced but not saved, as they are live figures.
    for (auto& [id, run] : m_runs)
        run->job->speed = run->meter.bytesPerSecond();
    _notify(false);
}

void HttpDownloadEngine::_setStatus(DownloadRun& run, DownloadStatus status,
                                    std::optional<QString> error, std::optional<QString> code)
{
    // Keeps a stopped run from overriding the status that pause or cancel has set.
    if (run.stopped || m_disposed)
        return;
    DownloadJob& job = *run.job;
    const bool changed = job.status != status;
    job.status = status;
    // An error or code that is not given leaves the old one in place. Only `downloading` clears
    // the code, and lastError stays until it is replaced or resume clears it.
    if (error)
        job.lastError = std::move(error);
    if (code)
        job.errorCode = std::move(code);
    if (status == DownloadStatus::downloading)
        job.errorCode.reset();
    else
        job.speed = 0;
    _save();
    _notify(changed);
}

// Adds the bytes of chunks still in flight to those of finished ones, capped at the file size:
// 8000 done plus 300 and 500 in flight give 8800, or 8600 for a file of that size.
void HttpDownloadEngine::_updateBytes(DownloadRun& run, qint64 doneChunkBytes)
{
    qint64 bytes = doneChunkBytes;
    for (const auto& [chunk, received] : run.inFlight)
        bytes += received;
    run.job->bytesDone = std::min(bytes, run.job->file.size);
}

QCoro::Task<void> HttpDownloadEngine::dispose()
{
    if (m_disposed)
        co_return;
    // Set first, so that runs ending below neither save, notify nor start a successor.
    m_disposed = true;
    m_tick.cancel();
    m_pumpSoon.cancel();
    // Stopping may end a run loop at once, which leaves the map: stop copies.
    std::vector<std::shared_ptr<DownloadRun>> running;
    for (const auto& [id, run] : m_runs)
        running.push_back(run);
    for (const auto& run : running)
        run->stop();
    const auto alive = m_life.watch();
    // All runs are told to stop before the first wait, so they wind down side by side.
    for (const auto& run : running) {
        auto ending = run->ended();
        co_await std::move(ending);
    }
    // The engine may have been destroyed during the waits, so its members are used only if it
    // still exists.
    if (alive)
        m_changes.close();
}

} // namespace ombla
