#include "downloads/chunked_transfer.h"

#include "api/http_client.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "downloads/download_failures.h"
#include "downloads/transfer_attempt.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace ombla {

std::optional<ContentRange> parseContentRange(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    ContentRange r;
    bool ok = false;
    r.start = m.captured(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    r.end = m.captured(2).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (m.captured(3) != QLatin1String("*")) {
        r.total = m.captured(3).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    return r;
}

std::optional<qint64> readerFirstWaitMs(const DownloadRun& run, qint64 own, qint64 nowMs)
{
    if (!run.bitmap || run.urgent.contains(own))
        return std::nullopt;
    const ChunkBitmap& b = *run.bitmap;
    std::optional<qint64> wait;
    for (const qint64 u : run.urgent) {
        if (u < 0 || u >= b.count || b.isDone(u))
            continue;
        const auto news = run.receiving.find(u);
        if (news == run.receiving.end())
            continue;
        const qint64 left = news->second + kReaderStallMs - nowMs;
        if (left <= 0)
            continue;
        const auto got = run.inFlight.find(u);
        const qint64 received = got == run.inFlight.end() ? 0 : got->second;
        if (received >= std::min(kReaderLeadBytes, b.chunkLength(u)))
            continue;
        wait = std::min(left, wait.value_or(left));
    }
    return wait;
}

namespace transfer {

namespace {

std::optional<Json> _readStateJson(TransferFiles& files, const QString& path)
{
    // As JsonFile::readSync: the file, else its twin.
    if (const auto bytes = files.read(path)) {
        if (auto value = json::parse(*bytes))
            return value;
    }
    if (const auto bytes = files.read(path + QStringLiteral(".tmp")))
        return json::parse(*bytes);
    return std::nullopt;
}

http::Request _fileRequest(const Attempt& a, QByteArray method)
{
    http::Request r;
    r.method = std::move(method);
    r.path = a.filePath();
    r.headers = {{"accept-encoding", "identity"}};
    r.cancel = a.run->requestCancel;
    r.acceptAnyStatus = true;
    r.receiveTimeoutMs = a.readTimeoutMs();
    return r;
}

// Statuses other than the one a request wants, as job failures.
[[noreturn]] void _throwForStatus(int status)
{
    if (status == 200)
        throw RestartError(QStringLiteral("server_sent_full_file"));
    if (status == 401 || status == 403)
        throw AuthError();
    if (status == 404 || status == 410)
        throw NotFoundError();
    if (status == 416)
        throw RestartError(QStringLiteral("range_not_satisfiable"));
    if (status < 500)
        throw TransientError(sentence::kUnexpected);
    throw TransientError(sentence::kServerProblem);
}

void _discardBody(const http::Response& r)
{
    if (r.stream)
        r.stream->cancel();
}

std::exception_ptr _syncOnPool(std::shared_ptr<TransferFiles> files, TransferFiles::Handle h)
{
    try {
        files->dataSync(h);
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

struct Probe
{
    QString etag;
    qint64 size = 0;
};

QCoro::Task<Probe> _head(std::shared_ptr<Attempt> a)
{
    http::Request r = _fileRequest(*a, "HEAD");
    r.responseType = http::ResponseType::Bytes;
    // A streaming job's reader may jump at any moment, and the jump gets a
    // worker of its own, the first past the run's connections. The probe
    // goes out on that worker's client, so the jump's request finds that
    // client made (its manager and connection thread running) instead of
    // starting it; its connection is opened ahead once the workers start.
    const int slot = a->job().progressive ? a->config.connections : 0;
    auto sending = sendRequest(a, a->client(slot), std::move(r));
    const http::Response resp = co_await std::move(sending);
    a->probeUrl = resp.url;
    if (resp.status < 200 || resp.status > 299) {
        if (resp.status == 401 || resp.status == 403)
            throw AuthError();
        if (resp.status == 404 || resp.status == 410)
            throw NotFoundError();
        if (resp.status == 416)
            throw RestartError(QStringLiteral("range_not_satisfiable"));
        throw TransientError(resp.status < 500 ? sentence::kUnexpected : sentence::kServerProblem);
    }
    Probe p;
    bool ok = false;
    const qint64 length = resp.header("content-length").trimmed().toLongLong(&ok);
    p.size = ok ? length : a->job().file.size;
    const QByteArray tag = resp.header("etag");
    p.etag = tag.isEmpty() ? a->job().file.etag : QString::fromLatin1(tag);
    if (p.size <= 0)
        throw TransientError(sentence::kEmptyFile);
    co_return p;
}

QCoro::Task<void> _checkSpace(std::shared_ptr<Attempt> a, qint64 needed)
{
    const auto provider = a->engine->diskSpace();
    if (!provider)
        co_return;
    const QString folder = a->engine->pathRules().dirName(a->job().destPath);
    auto asking = provider->query(folder);
    const std::optional<DiskSpace> space = co_await std::move(asking);
    if (a->over())
        throw StoppedError();
    if (!space)
        co_return;
    const qint64 reserve = a->config.reserveBytes;
    if (space->free < needed + reserve)
        throw NoSpaceError(
            sentence::notEnoughSpace(a->job().file.titleName, needed + reserve, space->free),
            needed, space->free);
}

void _preallocate(const Attempt& a, qint64 size)
{
    try {
        a.files->create(a.job().partPath(), size);
    } catch (const std::system_error& e) {
        if (isDiskFullCode(e.code().value()))
            throw NoSpaceError(sentence::kDiskFull, size, 0);
        throw TransientError(sentence::kCantSave);
    }
}

// The next chunk for a worker, in the order of preference: urgent chunks,
// the focus and the two after it, the head and tail, then the rest from
// the focus on and round to the start.
std::optional<qint64> _take(DownloadRun& run)
{
    const ChunkBitmap& b = *run.bitmap;
    const auto eligible = [&](qint64 i) {
        return i >= 0 && i < b.count && !b.isDone(i) && !run.taken.contains(i);
    };
    const auto claim = [&](qint64 i) {
        run.taken.insert(i);
        return i;
    };
    for (qint64 i : run.urgent) {
        if (eligible(i))
            return claim(i);
    }
    qint64 n = 0;
    if (run.focusOffset) {
        n = std::min(*run.focusOffset / b.chunkSize, b.count - 1);
        for (qint64 i = n; i < n + 3; ++i) {
            if (eligible(i))
                return claim(i);
        }
    }
    std::vector<qint64> headTail{0, 1};
    if (run.indexRanges.empty()) {
        headTail.push_back(b.count - 1);
    } else {
        for (const auto& [start, end] : run.indexRanges) {
            if (end <= start)
                continue;
            for (qint64 i = start / b.chunkSize; i <= (end - 1) / b.chunkSize; ++i)
                headTail.push_back(i);
        }
    }
    for (qint64 i : headTail) {
        if (eligible(i))
            return claim(i);
    }
    for (qint64 i = n; i < b.count; ++i) {
        if (eligible(i))
            return claim(i);
    }
    for (qint64 i = 0; i < n; ++i) {
        if (eligible(i))
            return claim(i);
    }
    return std::nullopt;
}

qint64 _nowMs()
{
    return Scheduler::instance().monotonicMs();
}

// Resumes the worker from the event loop, after what is queued there now.
// A connection's buffered body is handed over without a wait, so a worker
// would otherwise write piece after piece in one go, and six workers woken
// together keep the loop (and a reader woken by their first piece) for
// several milliseconds. A posted call of Qt's own, not a Scheduler wait: it
// gives way, it does not wait for time.
struct NextTurn
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h]() { h.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// Marks a chunk as being received for as long as its fetch runs. An urgent
// chunk that stops being received frees the workers that let it go first.
struct Receiving
{
    DownloadRun& run;
    qint64 chunk;
    Receiving(DownloadRun& r, qint64 i) : run(r), chunk(i) { run.receiving[chunk] = _nowMs(); }
    ~Receiving()
    {
        run.receiving.erase(chunk);
        if (!run.yielding.empty() && run.urgent.contains(chunk))
            run.wakeYielding();
    }
    Receiving(const Receiving&) = delete;
    Receiving& operator=(const Receiving&) = delete;
};

// While a reader's jump has not its lead (readerFirstWaitMs), a worker
// on another chunk waits. Throws StoppedError when the run ends meanwhile.
QCoro::Task<void> _giveWay(std::shared_ptr<Attempt> a, qint64 own)
{
    DownloadRun& run = *a->run;
    while (const auto wait = readerFirstWaitMs(run, own, _nowMs())) {
        auto yielding = DownloadRun::yieldFor(a->run, *wait);
        co_await std::move(yielding);
        // Woken from inside the urgent chunk's worker: go on from the loop,
        // after it.
        NextTurn later;
        co_await later;
        if (a->over() || run.error)
            throw StoppedError();
    }
}

QCoro::Task<void> _fetchChunk(std::shared_ptr<Attempt> a, TransferFiles::Handle handle,
                              std::shared_ptr<HttpClient> client, qint64 i)
{
    DownloadRun& run = *a->run;
    const ChunkBitmap& b = *run.bitmap;
    const qint64 start = b.chunkStart(i);
    const qint64 end = start + b.chunkLength(i) - 1;
    const qint64 expected = end - start + 1;
    const Receiving receiving(run, i);

    http::Request r = _fileRequest(*a, "GET");
    r.range = std::make_pair(start, std::optional<qint64>(end));
    if (!run.etag.isEmpty())
        r.headers.append({"if-range", run.etag.toLatin1()});
    r.responseType = http::ResponseType::Stream;
    auto sending = sendRequest(a, client, std::move(r));
    const http::Response resp = co_await std::move(sending);
    if (resp.status != 206) {
        _discardBody(resp);
        _throwForStatus(resp.status);
    }
    const QByteArray tag = resp.header("etag");
    if (!tag.isEmpty() && QString::fromLatin1(tag) != run.etag) {
        _discardBody(resp);
        throw RestartError(QStringLiteral("etag_changed"));
    }
    if (const auto cr = parseContentRange(QString::fromLatin1(resp.header("content-range")))) {
        if (cr->start != start || cr->end != end || (cr->total && *cr->total != b.size)) {
            _discardBody(resp);
            throw RestartError(QStringLiteral("content_range_mismatch"));
        }
    }
    if (!resp.stream)
        throw TransientError(sentence::kEmptyReply);

    qint64 received = 0;
    std::exception_ptr failure;
    try {
        for (;;) {
            auto waiting = _giveWay(a, i);
            co_await std::move(waiting);
            auto reading = resp.stream->next();
            const std::optional<QByteArray> piece = co_await std::move(reading);
            if (!piece)
                break;
            if (a->over() || run.error)
                throw StoppedError();
            // A reader may have jumped while this worker waited for the
            // piece: it is held, not written, until the jump has its lead.
            auto holding = _giveWay(a, i);
            co_await std::move(holding);
            const qint64 n = piece->size();
            received += n;
            if (received > expected)
                throw TransientError(sentence::kTooMuch);
            a->files->writeAt(handle, start + received - n, piece->constData(), n);
            run.inFlight[i] = received;
            run.receiving[i] = _nowMs();
            // The reader's chunk has its lead: the others go on.
            if (!run.yielding.empty() && run.urgent.contains(i) &&
                !readerFirstWaitMs(run, -1, _nowMs()))
                run.wakeYielding();
            run.meter.add(n);
            a->engine->_updateBytes(run, b.doneBytes());
            // Only now: a reader woken here finds the bytes in the file.
            a->engine->_dataWritten(a->job().id);
            if (a->engine->isAttached(a->job().id)) {
                // The woken reader and the other connections' news come
                // first. (Only for a job that has readers: a plain download
                // reads its connections' buffers dry, which keeps them, and
                // the memory they hold, small.)
                NextTurn later;
                co_await later;
            }
        }
    } catch (...) {
        failure = asJobFailure(*a, std::current_exception());
    }
    if (failure) {
        resp.stream->cancel();
        std::rethrow_exception(failure);
    }
    if (received != expected)
        throw TransientError(sentence::kDropped);
    // The bytes are on the disk before anything claims them.
    QFuture<std::exception_ptr> syncing = QtConcurrent::run(_syncOnPool, a->files, handle);
    const std::exception_ptr synced = co_await syncing;
    if (synced)
        std::rethrow_exception(asJobFailure(*a, synced));
}

QCoro::Task<void> _worker(std::shared_ptr<Attempt> a, int slot)
{
    DownloadRun& run = *a->run;
    ++run.workers;
    std::optional<TransferFiles::Handle> handle;
    std::exception_ptr failure;
    try {
        handle = a->files->open(a->job().partPath());
        const auto client = a->client(slot);
        while (!a->over() && !run.error) {
            const std::optional<qint64> chunk = _take(run);
            if (!chunk)
                break;
            int attempt = 0;
            bool leave = false;
            for (;;) {
                std::optional<QString> transient;
                try {
                    auto fetching = _fetchChunk(a, *handle, client, *chunk);
                    co_await std::move(fetching);
                } catch (const TransientError& e) {
                    transient = e.reason();
                }
                if (a->over() && !a->alive) {
                    leave = true;
                    break;
                }
                if (!transient) {
                    run.bitmap->set(*chunk);
                    run.inFlight.erase(*chunk);
                    run.taken.erase(*chunk);
                    run.urgent.erase(*chunk);
                    writeState(*a);
                    a->engine->_dataWritten(a->job().id);
                    a->engine->_updateBytes(run, run.bitmap->doneBytes());
                    *a->counter = 0;
                    if (a->job().status == DownloadStatus::waiting && !run.stopped) {
                        a->job().lastError.reset();
                        a->engine->_setStatus(run, DownloadStatus::downloading);
                    }
                    break;
                }
                run.inFlight.erase(*chunk);
                a->engine->_updateBytes(run, run.bitmap->doneBytes());
                if (a->over() || run.error) {
                    run.taken.erase(*chunk);
                    leave = true;
                    break;
                }
                ++a->job().retries;
                a->job().lastError = *transient;
                ++run.waitingWorkers;
                if (run.waitingWorkers >= run.workers &&
                    a->job().status == DownloadStatus::downloading) {
                    a->engine->_setStatus(run, DownloadStatus::waiting, *transient);
                    a->engine->_event(QStringLiteral("download_retry"), a->job(),
                                      Json{{"reason", json::str(*transient)}});
                }
                auto waiting = DownloadRun::sleep(a->run, a->backoff(attempt).count());
                co_await std::move(waiting);
                --run.waitingWorkers;
                if (a->over() || run.error) {
                    leave = true;
                    break;
                }
                ++attempt;
            }
            if (leave)
                break;
        }
    } catch (const StoppedError&) {
    } catch (const JobError&) {
        failure = std::current_exception();
    } catch (const std::system_error& e) {
        try {
            throwDiskError(e);
        } catch (...) {
            failure = std::current_exception();
        }
    } catch (...) {
        failure =
            std::make_exception_ptr(TransientError(friendlySentence(std::current_exception())));
    }
    if (failure && a->alive)
        run.abort(failure);
    --run.workers;
    if (handle)
        a->files->close(*handle);
    a->latch.done();
}

void _startWorker(const std::shared_ptr<Attempt>& a)
{
    a->latch.add();
    const int slot = a->started++;
    ombla::detach(_worker(a, slot), QStringLiteral("downloads"));
}

// The client the next worker started will send on, with a connection
// opened ahead to the file's address.
void _warmNextWorker(Attempt& a)
{
    a.client(a.started)->preconnect(a.probeUrl);
}

struct LatchAwaiter
{
    WorkerLatch* latch;
    bool await_ready() const noexcept { return latch->live == 0; }
    void await_suspend(std::coroutine_handle<> h) { latch->waiter = h; }
    void await_resume() const noexcept {}
};

} // namespace

QString Attempt::filePath() const
{
    return QStringLiteral("/files/") + QString::number(run->job->file.mediaFileId);
}

std::chrono::milliseconds Attempt::backoff(int attempt) const
{
    return config.backoff(attempt, loop->random());
}

std::shared_ptr<HttpClient> Attempt::client(int slot)
{
    const std::size_t index = std::size_t(slot / ChunkedRunLoop::kWorkersPerClient);
    while (run->transferClients.size() <= index)
        run->transferClients.push_back(run->client->sibling(false));
    return run->transferClients[index];
}

QCoro::Task<http::Response> sendRequest(std::shared_ptr<Attempt> a, std::shared_ptr<HttpClient> c,
                                        http::Request request)
{
    std::exception_ptr failure;
    try {
        auto sending = c->send(std::move(request));
        co_return co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (a->over())
        throw StoppedError();
    try {
        std::rethrow_exception(failure);
    } catch (const http::HttpError& e) {
        if (e.kind() == http::FailureKind::Cancelled)
            throw StoppedError();
        throw TransientError(friendlySentence(failure));
    } catch (...) {
        throw TransientError(sentence::kNetwork);
    }
}

std::exception_ptr asJobFailure(const Attempt& a, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const JobError&) {
        return failure;
    } catch (const std::system_error& e) {
        try {
            throwDiskError(e);
        } catch (...) {
            return std::current_exception();
        }
    } catch (const http::HttpError& e) {
        if (a.over() || e.kind() == http::FailureKind::Cancelled)
            return std::make_exception_ptr(StoppedError());
        if (e.kind() == http::FailureKind::ReceiveTimeout)
            return std::make_exception_ptr(TransientError(sentence::kStalled));
        return std::make_exception_ptr(TransientError(friendlySentence(failure)));
    } catch (...) {
        if (a.over())
            return std::make_exception_ptr(StoppedError());
        return std::make_exception_ptr(TransientError(friendlySentence(failure)));
    }
}

void writeState(const Attempt& a)
{
    const ChunkBitmap& b = *a.run->bitmap;
    Json state = Json::object();
    state["version"] = 1;
    state["etag"] = json::str(a.run->etag);
    state["size"] = b.size;
    state["chunk_size"] = b.chunkSize;
    state["done_count"] = b.doneCount;
    state["done"] = json::str(b.encode());
    a.files->writeState(a.job().statePath(), json::dump(state));
}

void deletePartialNow(TransferFiles& files, const DownloadJob& job)
{
    files.remove(job.partPath());
    files.remove(job.statePath());
    files.remove(job.statePath() + QStringLiteral(".tmp"));
}

QCoro::Task<void> download(std::shared_ptr<Attempt> a)
{
    DownloadRun& run = *a->run;
    run.requestCancel = CancelToken();
    run.error = nullptr;
    run.inFlight.clear();
    run.taken.clear();
    run.transferClients.clear();

    std::shared_ptr<HttpClient> chosen;
    if (a->engine->clientForJob) {
        try {
            auto choosing = a->engine->clientForJob(a->job());
            chosen = co_await std::move(choosing);
        } catch (...) {
            chosen = nullptr;
        }
        if (a->over())
            throw StoppedError();
    }
    run.client = chosen ? chosen : a->engine->client();
    if (!run.client)
        throw TransientError(sentence::kNetwork);

    if (isPlacedButUnsaved(*a)) {
        auto finishing = finishPlaced(a);
        co_await std::move(finishing);
        co_return;
    }

    auto probing = _head(a);
    const Probe probe = co_await std::move(probing);
    if (a->over())
        throw StoppedError();

    std::optional<ChunkBitmap> usable = a->loop->readBitmap(a->job(), probe.etag, probe.size);
    // Partial files are only ever made with one of the two chunk sizes: a
    // state naming another is torn, and read with it every bit would point
    // at other bytes.
    if (usable && usable->chunkSize != a->config.chunkSize &&
        usable->chunkSize != a->config.progressiveChunkSize)
        usable.reset();
    const QString statePath = a->job().statePath();
    if (!usable && (a->files->sizeOf(statePath) >= 0 ||
                    a->files->sizeOf(statePath + QStringLiteral(".tmp")) >= 0)) {
        const auto old = _readStateJson(*a->files, statePath);
        const Json* tag =
            old && old->is_object() && old->contains("etag") ? &(*old)["etag"] : nullptr;
        if (!tag || !tag->is_string() || json::toString(*tag).value_or(QString()) != probe.etag) {
            ++a->job().retries;
            a->engine->_event(QStringLiteral("download_retry"), a->job(),
                              Json{{"reason", "file_changed_on_server"}, {"restart", true}});
        }
        deletePartialNow(*a->files, a->job());
    }

    auto checking = _checkSpace(a, probe.size - (usable ? usable->doneBytes() : 0));
    co_await std::move(checking);

    if (!usable) {
        _preallocate(*a, probe.size);
        usable = ChunkBitmap(probe.size, a->job().progressive ? a->config.progressiveChunkSize
                                                              : a->config.chunkSize);
    }

    a->job().file = a->job().file.copyWith(probe.etag, probe.size);
    run.bitmap = std::move(usable);
    run.etag = probe.etag;
    try {
        writeState(*a);
    } catch (const std::system_error& e) {
        throwDiskError(e);
    }
    a->job().bytesDone = run.bitmap->doneBytes();
    a->job().lastError.reset();
    if (!a->job().startedAt) {
        a->job().startedAt = utcNow();
        a->engine->_event(QStringLiteral("download_started"), a->job());
    }
    a->engine->_setStatus(run, DownloadStatus::downloading);

    if (!run.bitmap->complete()) {
        for (int k = 0; k < a->config.connections; ++k)
            _startWorker(a);
        // A streaming job's reader may jump at any moment, and the jump gets
        // a worker of its own. A connection is kept ready on the client that
        // worker will send on, so the jump's request goes out at once
        // instead of after a connect; each jump's worker takes it and leaves
        // a new one for the next.
        const bool keepSpare = a->job().progressive;
        if (keepSpare)
            _warmNextWorker(*a);
        std::weak_ptr<Attempt> weak = a;
        const int most = a->config.connections + ChunkedRunLoop::kExtraWorkers;
        run.spawnWorker = [weak, most, keepSpare]() {
            auto self = weak.lock();
            if (self && !self->run->stopped && self->run->workers < most) {
                _startWorker(self);
                if (keepSpare && self->run->workers < most)
                    _warmNextWorker(*self);
            }
        };
        LatchAwaiter waitAll{&a->latch};
        co_await waitAll;
        run.spawnWorker = {};
        if (a->over())
            throw StoppedError();
        if (run.error)
            std::rethrow_exception(run.error);
        if (!run.bitmap->complete())
            throw TransientError(sentence::kUnfinished);
    }
    auto finishing = finalize(a);
    co_await std::move(finishing);
}

} // namespace transfer

} // namespace ombla
