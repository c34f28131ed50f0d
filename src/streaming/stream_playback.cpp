/*
 * Runs streams from server reservation to release. start reserves, queues a progressive job, gets
 * a proxy address and stores the session in m_sessions; a periodic heartbeat then reports lead and
 * rate while _findIndex reads the container index and swaps the linear curve for a measured one.
 * The map entry decides whether a session is alive: end erases it before its first wait, and the
 * other coroutines compare against it after theirs. leadS and canPlayAt turn the bytes on disk
 * into playable seconds through the current curve.
 */
#include "streaming/stream_playback.h"

#include "core/app_log.h"
#include "core/async.h"
#include "downloads/download_engine.h"
#include "streaming/stream_proxy.h"
#include "streaming/streaming_api.h"
#include "telemetry/telemetry_entries.h"

#include <QFile>

#include <cmath>
#include <limits>

#include <qcoro/qcorosignal.h>

namespace ombla {

namespace {

const QString kLog = QStringLiteral("streaming");
constexpr qint64 kHeadBytes = 2097152;
// An mp4 index range longer than this is not read, and the linear curve stays.
constexpr qint64 kMoovReadLimit = 67108864;
// A Cues element longer than this from its start is not read a second
// time: the first megabyte's points stand.
constexpr qint64 kCuesLimit = 67108864;
constexpr qint64 kReadDeadlineMs = 60'000;

// Rounding an infinite or NaN double to an integer has no defined result, so such a need is
// reported as zero.
qint64 roundedNeed(double bps)
{
    return std::isfinite(bps) ? std::llround(bps) : 0;
}

} // namespace

// Dresses the session up as a completed job: the proxy address takes the place of the file path
// and the byte count is the full size, whatever is on disk so far. The id prefix keeps it apart
// from the real job's id.
DownloadJob StreamSession::playable() const
{
    DownloadJob p;
    p.id = QStringLiteral("stream-") + job.id;
    p.file = job.file;
    p.destPath = url;
    p.createdAt = job.createdAt;
    p.status = DownloadStatus::completed;
    p.queuePos = 0;
    p.retries = 0;
    p.bytesDone = job.file.size;
    p.progressive = false;
    return p;
}

// Adds the contiguous bytes to the position's byte offset, then maps that end back to a time on
// the curve. With points at 100 s/1000 bytes and 110 s/2000 bytes, data reaching byte 1500 lasts
// until 105 s, so position 98 has a lead of 7 s.
double streamLeadAt(const StreamSession& session,
                    const std::function<qint64(qint64)>& availableFrom, double positionS)
{
    const ByteCurve& curve = session.curve;
    const qint64 b0 = curve.byteAt(positionS);
    const qint64 reach = b0 + availableFrom(b0);
    if (reach >= curve.sizeBytes())
        return curve.durationS() - positionS;
    double at = curve.durationS();
    if (reach <= 0) {
        at = 0;
    } else {
        const auto& points = curve.points();
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (points[i].offset < reach)
                continue;
            const CurvePoint& q = points[i - 1];
            const CurvePoint& p = points[i];
            // Two points on the same byte would divide by zero here; the later one's time is taken
            // instead.
            const double fraction =
                p.offset == q.offset ? 1.0 : double(reach - q.offset) / double(p.offset - q.offset);
            at = q.seconds + (p.seconds - q.seconds) * fraction;
            break;
        }
    }
    return std::max(0.0, at - positionS);
}

QCoro::Task<std::optional<QByteArray>> readStreamBytes(std::shared_ptr<DownloadEngine> engine,
                                                       QString jobId, qint64 offset, qint64 length,
                                                       std::function<bool()> wanted)
{
    Scheduler& clock = Scheduler::instance();
    const qint64 deadline = clock.monotonicMs() + kReadDeadlineMs;
    while (engine->availableFrom(jobId, offset) < length) {
        // Deadline and wanted are checked only while bytes are missing, between waits. Data that
        // has arrived is returned even if the stream ended meanwhile, so callers must check that
        // themselves.
        if (clock.monotonicMs() > deadline || (wanted && !wanted()))
            co_return std::nullopt;
        engine->focus(jobId, offset);
        co_await engine->waitForData(jobId);
    }
    const auto path = engine->readablePath(jobId);
    if (!path)
        co_return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        co_return std::nullopt;
    QByteArray bytes = file.read(length);
    // An empty read counts as failed only when the file reports an error. The result may also be
    // shorter than the length asked for.
    const bool failed = bytes.isEmpty() && length > 0 && file.error() != QFileDevice::NoError;
    file.close();
    if (failed)
        co_return std::nullopt;
    co_return bytes;
}

StreamPlayback::StreamPlayback(reg::Registry* registry) : m_registry(registry) {}

std::shared_ptr<StreamSession> StreamPlayback::sessionFor(qint64 mediaFileId) const
{
    const auto it = m_sessions.find(mediaFileId);
    return it == m_sessions.end() ? nullptr : it->second;
}

std::optional<DownloadJob> StreamPlayback::jobFor(qint64 mediaFileId) const
{
    if (const auto s = sessionFor(mediaFileId))
        return s->playable();
    return std::nullopt;
}

double StreamPlayback::leadS(qint64 mediaFileId, double positionS) const
{
    const auto s = sessionFor(mediaFileId);
    if (!s)
        return std::numeric_limits<double>::infinity();
    const auto engine = s->engine;
    const QString jobId = s->job.id;
    return streamLeadAt(
        *s, [&](qint64 offset) { return engine ? engine->availableFrom(jobId, offset) : 0; },
        positionS);
}

bool StreamPlayback::canPlayAt(qint64 mediaFileId, double positionS) const
{
    const auto s = sessionFor(mediaFileId);
    // A file without a session is not held back.
    if (!s)
        return true;
    // Near the end only the remainder is needed: at 5390 s of 5400, ten seconds of lead are
    // enough.
    const double need = std::min(s->curve.durationS() - positionS, 30.0);
    return leadS(mediaFileId, positionS) >= need;
}

double StreamPlayback::rateBps(qint64 mediaFileId) const
{
    const auto s = sessionFor(mediaFileId);
    if (!s || !s->engine)
        return 0;
    const auto job = s->engine->jobById(s->job.id);
    return job ? job->speed * 8 : 0;
}

// Compares the session object, not just the file id: after an end and a new start the id is the
// same but the session differs, and work for the old one must stop.
bool StreamPlayback::_current(qint64 mediaFileId,
                              const std::shared_ptr<StreamSession>& session) const
{
    return sessionFor(mediaFileId) == session;
}

void StreamPlayback::_event(const QString& type, Json payload)
{
    if (m_disposed)
        return;
    try {
        if (const auto queue = m_registry->read(eventQueueProvider))
            queue->add(type, std::move(payload));
    } catch (...) {
        // Usage events are best effort.
    }
}

QCoro::Task<std::shared_ptr<StreamSession>>
StreamPlayback::start(FileSnapshot file, double needBps, std::optional<QString> togetherSessionId)
{
    // Keeps this object alive across the waits below.
    auto self = shared_from_this();
    const qint64 id = file.mediaFileId;
    if (auto existing = sessionFor(id))
        co_return existing;
    if (const auto it = m_starting.find(id); it != m_starting.end()) {
        // One start per file at a time: a second caller takes the first's result.
        const auto gate = it->second;
        if (!gate->done)
            co_await qCoro(gate.get(), &StreamStartGate::finished);
        if (gate->error)
            std::rethrow_exception(gate->error);
        std::shared_ptr<StreamSession> shared = gate->session;
        co_return shared;
    }
    if (m_disposed)
        throw std::logic_error("stream playback is closed");
    const auto gate = std::make_shared<StreamStartGate>();
    // Registered before the first wait, so a second caller arriving during _start finds the gate
    // rather than making another reservation.
    m_starting[id] = gate;
    try {
        auto starting = _start(std::move(file), needBps, togetherSessionId);
        gate->session = co_await std::move(starting);
    } catch (...) {
        // Stored rather than thrown at once, so that the gate is closed and waiting callers are
        // woken before the error leaves.
        gate->error = std::current_exception();
    }
    gate->done = true;
    // The gate is marked done and removed before the signal, so code resumed by it sees the final
    // state, and a start after a failure opens a new gate.
    m_starting.erase(id);
    Q_EMIT gate->finished();
    if (gate->error)
        std::rethrow_exception(gate->error);
    // A copy: the gate's session is also what a waiting second caller takes.
    std::shared_ptr<StreamSession> session = gate->session;
    co_return session;
}

QCoro::Task<std::shared_ptr<StreamSession>>
StreamPlayback::_start(FileSnapshot file, double needBps, std::optional<QString> togetherSessionId)
{
    const qint64 id = file.mediaFileId;
    const auto api = m_registry->read(streamingApiProvider);
    auto reserving = api->reserve(id, togetherSessionId, needBps);
    // If the reservation itself throws, nothing has been taken yet and there is nothing to give
    // back.
    const StreamGrant grant = co_await std::move(reserving);

    std::shared_ptr<StreamProxy> proxy;
    std::shared_ptr<DownloadEngine> engine;
    std::optional<DownloadJob> job;
    QString url;
    // C++ does not allow co_await inside a catch handler, so the exception is carried out of it
    // and the release is awaited below.
    std::exception_ptr failure;
    try {
        // dispose may have run while the reservation was awaited.
        if (m_disposed)
            throw std::logic_error("stream playback is closed");
        engine = m_registry->read(engineProvider);
        proxy = m_registry->read(streamProxyProvider);
        if (!engine || !proxy)
            throw std::logic_error("no download engine to stream with");
        job = engine->enqueue(file, true);
        auto addressing = proxy->urlFor(*job);
        url = co_await std::move(addressing);
        // Checked again after the last wait. From here to the entry in m_sessions a successful
        // start does not suspend, so a later dispose finds the session and ends it.
        if (m_disposed)
            throw std::logic_error("stream playback is closed");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Granted but not streaming: nothing may keep the reservation or the
        // job's attachment.
        if (!url.isEmpty())
            proxy->release(url);
        auto releasing = api->release(grant.id);
        co_await std::move(releasing);
        std::rethrow_exception(failure);
    }

    auto session = std::make_shared<StreamSession>();
    session->job = *job;
    session->url = url;
    // Stands until _findIndex has something better; a file of unknown duration is treated as one
    // second long.
    session->curve = ByteCurve::linear(file.size, file.durationS.value_or(1.0));
    session->grant = grant;
    session->lan = grant.lan;
    session->api = api;
    session->proxy = proxy;
    session->engine = engine;
    m_sessions[id] = session;
    std::weak_ptr<StreamPlayback> weakSelf = weak_from_this();
    std::weak_ptr<StreamSession> weakSession = session;
    // The session owns this timer, so a strong pointer to the session in the callback would form a
    // cycle and keep both alive.
    session->heartbeat = Timer::periodic(kHeartbeatMs, [weakSelf, weakSession, id]() {
        if (auto self = weakSelf.lock())
            detach(self->_heartbeat(id, weakSession), kLog);
    });
    appLog().info(kLog, QStringLiteral("stream started"),
                  {{"media_file_id", id}, {"lan", grant.lan}});
    _event(QStringLiteral("stream_started"),
           {{"media_file_id", id}, {"lan", grant.lan}, {"need_bps", roundedNeed(needBps)}});
    // Runs detached, so the caller gets the session without waiting for the index. It must come
    // after the map entry, or the first check for a current session would fail.
    detach(_findIndex(id, session), kLog);
    co_return session;
}

// Reports one beat to the server. Session and map entry are checked before the call and again
// after it, because the stream can end or be replaced while the answer is awaited.
QCoro::Task<void> StreamPlayback::_heartbeat(qint64 mediaFileId, std::weak_ptr<StreamSession> weak)
{
    auto self = shared_from_this();
    const auto session = weak.lock();
    if (!session || !_current(mediaFileId, session) || m_disposed)
        co_return;
    // The player's position counts only when it plays this very file.
    double position = 0;
    if (const auto np = m_registry->read(nowPlayingProvider); np && np->mediaFileId == mediaFileId)
        position = np->positionS;
    const double lead = std::min(leadS(mediaFileId, position), kMaxLeadS);
    const double rate = rateBps(mediaFileId);
    auto beating = session->api->heartbeat(session->grant.id, lead, rate);
    const bool known = co_await std::move(beating);
    // A reservation the server no longer knows ends the stream only if the player has not shown
    // the file; once played, it goes on.
    if (!known && _current(mediaFileId, session) && !session->played)
        co_await end(mediaFileId);
}

QCoro::Task<void> StreamPlayback::end(qint64 mediaFileId)
{
    auto self = shared_from_this();
    const auto it = m_sessions.find(mediaFileId);
    if (it == m_sessions.end())
        co_return;
    const auto session = it->second;
    // Erased before the first wait: a second end for this file finds nothing and returns, so
    // address and reservation are released once, and pending reads see that they are no longer
    // wanted.
    m_sessions.erase(it);
    session->heartbeat.cancel();
    if (session->proxy)
        session->proxy->release(session->url);
    auto releasing = session->api->release(session->grant.id);
    co_await std::move(releasing);
    appLog().info(kLog, QStringLiteral("stream ended"), {{"media_file_id", mediaFileId}});
    qint64 bytes = 0;
    bool finished = false;
    if (session->engine) {
        // The engine may no longer have the job; the event then reports zero bytes and not
        // finished.
        if (const auto job = session->engine->jobById(session->job.id)) {
            bytes = job->bytesDone;
            finished = job->status == DownloadStatus::completed;
        }
    }
    // During dispose the flag is already set, so _event drops this one without reading the
    // registry.
    _event(QStringLiteral("stream_ended"),
           {{"media_file_id", mediaFileId}, {"bytes", bytes}, {"finished", finished}});
}

void StreamPlayback::onNowPlaying(const std::optional<NowPlaying>& nowPlaying)
{
    // A copy: the ends started here change the map.
    const auto sessions = m_sessions;
    for (const auto& [id, session] : sessions) {
        // Only a session that has been played is ended when the player leaves it. A new stream
        // survives a now-playing record that is still empty or names another file; it is marked
        // once its own file shows, and the next change away ends it.
        if (nowPlaying && nowPlaying->mediaFileId == id)
            session->played = true;
        else if (session->played)
            detach(end(id), kLog);
    }
}

void StreamPlayback::dispose()
{
    // Set before the ends below, so their events are dropped and a start still waiting on its
    // reservation gives it back.
    m_disposed = true;
    const auto sessions = m_sessions;
    for (const auto& entry : sessions)
        detach(end(entry.first), kLog);
}

QCoro::Task<void> StreamPlayback::_findIndex(qint64 mediaFileId,
                                             std::shared_ptr<StreamSession> session)
{
    auto self = shared_from_this();
    const auto engine = session->engine;
    const QString jobId = session->job.id;
    const qint64 size = session->job.file.size;
    // Reads stop waiting once the stream has ended.
    const std::function<bool()> wanted = [weak = weak_from_this(), mediaFileId,
                                          watched = std::weak_ptr<StreamSession>(session)]() {
        const auto p = weak.lock();
        // This coroutine holds the session while it reads, so lock() cannot give null here. If it
        // could, an ended stream would compare null with null and still seem wanted.
        return p && !p->m_disposed && p->sessionFor(mediaFileId) == watched.lock();
    };
    auto readingHead = readStreamBytes(engine, jobId, 0, std::min(size, kHeadBytes), wanted);
    const auto head = co_await std::move(readingHead);
    if (!head || !_current(mediaFileId, session))
        co_return;
    const IndexLocation location = locateIndex(*head, size);
    // Tells the engine where the index lies before any of it is read.
    engine->setIndexRanges(jobId, location.ranges);
    if (location.kind == ContainerKind::mp4) {
        co_await _mp4Curve(mediaFileId, session, location, wanted);
        co_return;
    }
    // Without a segment start or a range there is nothing to parse against, and the linear curve
    // stays.
    if (location.kind != ContainerKind::mkv || !location.segmentStart || location.ranges.empty())
        co_return;
    const auto [start, end] = location.ranges.front();
    auto readingCues = readStreamBytes(engine, jobId, start, end - start, wanted);
    const auto bytes = co_await std::move(readingCues);
    if (!bytes || !_current(mediaFileId, session))
        co_return;
    auto cues = parseCues(*bytes, *location.segmentStart, location.timecodeScale);
    if (!cues)
        co_return;
    // cues->end counts from start. If the first read brought 1,000,000 bytes and the end is
    // 3,000,000, the whole element is read again, provided it is within the limit and the file is
    // long enough to hold it.
    if (cues->end > bytes->size() && cues->end <= kCuesLimit && size >= start + cues->end) {
        engine->setIndexRanges(jobId, {{start, start + cues->end}});
        auto readingAll = readStreamBytes(engine, jobId, start, cues->end, wanted);
        const auto whole = co_await std::move(readingAll);
        if (!_current(mediaFileId, session))
            co_return;
        // A failed second read or parse keeps the points from the first.
        if (whole) {
            if (auto again = parseCues(*whole, *location.segmentStart, location.timecodeScale))
                cues = std::move(again);
        }
    }
    // The duration known for the file wins over the container's own.
    const auto duration =
        session->job.file.durationS ? session->job.file.durationS : location.durationS;
    // One point gives no slope between time and bytes, so at least two are needed to replace the
    // linear curve.
    if (cues->points.size() >= 2 && duration)
        session->curve = ByteCurve::fromIndex(std::move(cues->points), size, *duration);
}

// Replaces the curve from the first index range of an mp4 file. Every early return, and a failed
// parse, leaves the session on its linear curve.
QCoro::Task<void> StreamPlayback::_mp4Curve(qint64 mediaFileId,
                                            std::shared_ptr<StreamSession> session,
                                            IndexLocation location, std::function<bool()> wanted)
{
    if (location.ranges.empty())
        co_return;
    const auto [start, end] = location.ranges.front();
    if (end - start > kMoovReadLimit)
        co_return;
    auto reading = readStreamBytes(session->engine, session->job.id, start, end - start, wanted);
    const auto bytes = co_await std::move(reading);
    if (!bytes || !_current(mediaFileId, session))
        co_return;
    if (const auto mp4 = parseMp4Curve(*bytes)) {
        const double duration = session->job.file.durationS.value_or(mp4->durationS);
        session->curve = ByteCurve::fromIndex(mp4->points, session->job.file.size, duration);
    }
}

std::shared_ptr<StreamPlayback> buildStreamPlayback(reg::Ref& ref)
{
    auto playback = std::make_shared<StreamPlayback>(&ref.registry());
    std::weak_ptr<StreamPlayback> weak = playback;
    // The listener holds the object weakly, while the dispose callback below holds it strongly, so
    // it lives at least until that callback has run.
    ref.listen(nowPlayingProvider, [weak](const std::optional<std::optional<NowPlaying>>&,
                                          const std::optional<NowPlaying>& next) {
        if (auto p = weak.lock())
            p->onNowPlaying(next);
    });
    ref.onDispose([playback]() { playback->dispose(); });
    return playback;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<StreamPlayback>>
    streamPlaybackProvider("streamPlaybackProvider", buildStreamPlayback);

} // namespace ombla

#include "moc_stream_playback.cpp"
