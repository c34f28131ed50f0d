/*
 * Starts a playback stream for one watch-together session and episode, then checks on it with a
 * timer until the session changes. maybeStart claims the single start slot and hands over to
 * _start, which waits on the catalog and the playback service, and _started records the result and
 * sets the timer going. From then on tick steers the download and reports readiness, or calls drop
 * once the current session no longer matches. m_sessionKey together with m_mediaFileId means
 * streaming; the key alone marks a refused session. The object must be owned by a shared_ptr,
 * since the coroutine and timer reach it through weak_from_this.
 */
#include "streaming/lobby_streamer.h"

#include "core/app_log.h"
#include "core/async.h"
#include "downloads/download_actions.h"
#include "downloads/download_engine.h"
#include "services/catalog_entries.h"
#include "services/catalog_repository.h"
#include "services/together/together_controller.h"
#include "services/together/together_inputs.h"
#include "services/together/together_job.h"
#include "streaming/primary_action.h"
#include "streaming/stream_playback.h"
#include "streaming/streaming_api.h"
#include "streaming/streaming_controller.h"
#include "streaming/together_stream_api.h"
#include "streaming/together_streaming.h"

#include <cmath>

namespace ombla {

namespace {

const QString kComponent = QStringLiteral("streaming");

bool runs(const models::TogetherSession& session)
{
    return session.status == models::SessionStatus::playing ||
           session.status == models::SessionStatus::paused;
}

} // namespace

LobbyStreamer::LobbyStreamer(reg::Registry* registry) : m_registry(registry) {}

// Joins session id and episode id, so "abc" with episode 7 gives "abc:7" and a session without an
// episode gives "abc:". A change of episode within one session therefore counts as a new stream.
QString LobbyStreamer::keyOf(const models::TogetherSession& session)
{
    return session.id + QLatin1Char(':') +
           (session.episodeId ? QString::number(*session.episodeId) : QString());
}

// Needs the file id as well as the key, because a refused start stores the key without a file.
bool LobbyStreamer::active(const models::TogetherSession& session) const
{
    return m_mediaFileId && m_sessionKey == keyOf(session);
}

QCoro::Task<bool> LobbyStreamer::maybeStart(models::TogetherSession session)
{
    const QString key = keyOf(session);
    // A start under way blocks a second one, even for another session; the answer is then false,
    // as the key is set only when the start ends.
    if (m_sessionKey == key || m_starting)
        co_return m_sessionKey == key&& m_mediaFileId.has_value();
    // Comes before the gate check, so the previous session's stream is let go even when streaming
    // is now switched off.
    if (m_sessionKey)
        drop();
    if (!m_registry->read(streamingGateProvider).streamWhenPossible)
        co_return false;
    m_starting = true;
    co_return co_await _start(weak_from_this(), std::move(session), key);
}

// Static and holding only a weak pointer, so the streamer may be destroyed during either wait. It
// is locked again after each one, and the registry pointer is copied up front to stay usable
// without it.
QCoro::Task<bool> LobbyStreamer::_start(std::weak_ptr<LobbyStreamer> weak,
                                        models::TogetherSession session, QString key)
{
    reg::Registry* registry = weak.lock()->m_registry;
    try {
        const auto catalog = registry->read(catalogProvider);
        auto loading = catalog->title(session.titleId);
        const models::TitleDetail detail = co_await std::move(loading);
        auto self = weak.lock();
        if (!self)
            co_return false;
        const auto picked = sessionFileOf(detail, session.episodeId);
        // Leaves the key unset, as does the canStream check below, so a later maybeStart for the
        // same session tries again.
        if (!picked) {
            self->m_starting = false;
            co_return false;
        }
        const FileSnapshot snap = snapshotFor(detail, picked->file, picked->episode);
        const TitleStream stream =
            registry->read(titleStreamProvider(StreamKey{snap.size, snap.durationS}));
        if (!stream.canStream) {
            self->m_starting = false;
            co_return false;
        }
        const auto playback = registry->read(streamPlaybackProvider);
        // Gives up the strong reference before the wait; otherwise the pending start would keep
        // the streamer alive.
        self.reset();
        auto starting = playback->start(snap, stream.neededBps, session.id);
        co_await std::move(starting);
        self = weak.lock();
        if (!self)
            co_return false;
        self->_started(key, picked->file.id);
        co_return true;
    } catch (const StreamRefused&) {
        if (auto self = weak.lock()) {
            // Not asked again for this session and episode.
            self->m_sessionKey = key;
            self->m_starting = false;
        }
        co_return false;
    } catch (const std::exception& e) {
        appLog().debug(kComponent, QStringLiteral("lobby stream failed"),
                       Json{{"error", e.what()}});
    } catch (...) {
        appLog().debug(kComponent, QStringLiteral("lobby stream failed"),
                       Json{{"error", "unknown"}});
    }
    if (auto self = weak.lock())
        self->m_starting = false;
    co_return false;
}

void LobbyStreamer::_started(const QString& key, qint64 mediaFileId)
{
    // Key and file must be set before the tick below, which returns at once without a file and
    // drops the stream when the key does not match.
    m_sessionKey = key;
    m_mediaFileId = mediaFileId;
    // Monotonic, so a correction of the wall clock cannot make the
    // countdown the others see jump.
    m_estimate.emplace([]() { return Scheduler::instance().monotonicMs(); });
    // No real minute count is -1, so the first tick that has a result always reports it.
    m_lastMinutes = -1;
    m_lastReady = false;
    std::weak_ptr<LobbyStreamer> weak = weak_from_this();
    m_timer = Timer::periodic(kTickMs, [weak]() {
        if (auto self = weak.lock())
            self->tick();
    });
    // Runs at once instead of after the first 3 s period, and also catches a session that changed
    // while the start was pending.
    tick();
    m_starting = false;
}

bool LobbyStreamer::readyFor(const models::TogetherSession& session) const
{
    if (!active(session))
        return false;
    // Before the session runs, its stored position is tested. Once it runs, the test is at the
    // expected position plus the join margin: 600 s expected means 603 s must be playable.
    double joinS = session.positionS;
    if (runs(session))
        joinS =
            session.expectedPositionAt(m_registry->read(togetherServerNowProvider)()) + kJoinAheadS;
    return m_registry->read(streamPlaybackProvider)->canPlayAt(*m_mediaFileId, joinS);
}

void LobbyStreamer::tick()
{
    if (!m_mediaFileId)
        return;
    const auto& current = m_registry->holder(togetherProvider).state().session;
    if (!current || !active(*current)) {
        drop();
        return;
    }
    const models::TogetherSession session = *current;
    const qint64 fileId = *m_mediaFileId;
    const auto playback = m_registry->read(streamPlaybackProvider);
    const auto stream = playback->sessionFor(fileId);
    // Keeps key, file and timer, so the next tick looks again.
    if (!stream)
        return;
    const double rate =
        planningRateBps(playback->rateBps(fileId),
                        m_registry->holder(streamingProvider).state().current(), stream->lan);
    const bool running = runs(session);
    const double from =
        running ? session.expectedPositionAt(m_registry->read(togetherServerNowProvider)())
                : session.positionS;
    const std::shared_ptr<DownloadEngine> engine = stream->engine;
    const QString jobId = stream->job.id;
    // Counts the bytes present without a gap from a, capped at the length of [a, b). With a = 100,
    // b = 300 and 500 bytes available, the answer is 200.
    const OnDisk onDisk = [engine, jobId](qint64 a, qint64 b) -> qint64 {
        if (!engine)
            return 0;
        return std::min(b - a, engine->availableFrom(jobId, a));
    };
    HeadStart head = headStart(stream->curve, rate, 30, from, onDisk);
    // Once the player holds the stream its own reads steer the download;
    // pointing it elsewhere would starve them (the file's start first).
    if (running && std::isfinite(head.seconds) && !stream->played) {
        // The others play on while this participant waits, so the download aims at where they will
        // be: at 600 s with a wait of 120 s, the target is 720 s, at most the film's end. The wait
        // is then worked out afresh from that target, as different bytes are needed there.
        const double target = std::min(stream->curve.durationS(), from + head.seconds);
        if (engine)
            engine->focus(jobId, stream->curve.byteAt(target));
        head = headStart(stream->curve, rate, 30, target, onDisk);
    }
    const bool ready = readyFor(session);
    // With no finite estimate there is nothing to tell the others, and the last report stands.
    if (!ready && !std::isfinite(head.seconds))
        return;
    qint64 seconds = 0;
    if (!ready) {
        // Held to a day before it becomes a whole number: a head start of
        // years would not fit one.
        const double smoothed = m_estimate ? m_estimate->update(head.seconds) : head.seconds;
        seconds = qint64(std::ceil(std::clamp(smoothed, 0.0, double(kMaxWaitS))));
    }
    // Rounds up, so 61 s counts as 2 minutes, 60 s as 1, and only 0 s as 0.
    const int minutes = int((seconds + 59) / 60);
    if (ready == m_lastReady && minutes == m_lastMinutes)
        return;
    // Stored before the call goes out, and its outcome is not awaited here, so a report is not
    // repeated until readiness or the minute count changes.
    m_lastReady = ready;
    m_lastMinutes = minutes;
    const auto api = m_registry->read(togetherStreamApiProvider);
    detach(api->togetherStreamReady(session.id, seconds, ready,
                                    playback->leadS(fileId, session.positionS)),
           kComponent);
}

void LobbyStreamer::drop()
{
    // Copied first because the resets below clear it, yet the stream can only be looked up and
    // ended by this id. Clearing the key also forgets a refusal, so that session may be tried
    // again.
    const std::optional<qint64> file = m_mediaFileId;
    stop();
    m_sessionKey.reset();
    m_mediaFileId.reset();
    m_estimate.reset();
    m_lastMinutes = -1;
    m_lastReady = false;
    if (!file)
        return;
    const auto playback = m_registry->read(streamPlaybackProvider);
    const auto stream = playback ? playback->sessionFor(*file) : nullptr;
    if (stream && !stream->played)
        detach(playback->end(*file), kComponent);
}

// Cancels the timer only; key, file and stream stay as they are.
void LobbyStreamer::stop()
{
    m_timer.cancel();
}

std::shared_ptr<LobbyStreamer> buildLobbyStreamer(reg::Ref& ref)
{
    auto streamer = std::make_shared<LobbyStreamer>(&ref.registry());
    // A strong pointer in the dispose callback would keep the streamer alive for as long as the
    // callback is held.
    std::weak_ptr<LobbyStreamer> weak = streamer;
    ref.onDispose([weak]() {
        if (auto s = weak.lock())
            s->stop();
    });
    return streamer;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<LobbyStreamer>>
    lobbyStreamerProvider("lobbyStreamerProvider", buildLobbyStreamer);

} // namespace ombla
