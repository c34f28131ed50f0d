/*
 * Turns session snapshots into timed actions on the local player and corrects it between them.
 * apply() stores a snapshot; once arm() has been called and the session is playing or paused,
 * _schedule() pauses, counts down or starts the player. The ticks begun by start() go through the
 * stream logic first, then the stall detector, then the drift policy, whose answer is carried out
 * here. The user's requests go to the server, and the player follows when the resulting snapshot
 * comes back through apply(). Timers and suspended calls may outlast their moment, so they check
 * the disposed and alive flags before acting.
 */
#include "playback/together_sync.h"

#include "core/async.h"
#include "core/mono_clock.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace ombla {

using models::SessionStatus;
using models::TogetherSession;

namespace {

const QString kSyncTag = QStringLiteral("sync");

// In other statuses a snapshot is stored and announced, but it neither schedules anything nor lets
// a tick act.
bool sessionStarted(const TogetherSession& s)
{
    return s.status == SessionStatus::playing || s.status == SessionStatus::paused;
}

Json syncTextOrNull(const std::optional<QString>& v)
{
    return v ? Json(v->toStdString()) : Json(nullptr);
}

} // namespace

// ---- stall detector and stream policy -------------------------------------------

StallDetector::StallDetector(std::function<qint64()> clock)
    : m_clock(clock ? std::move(clock)
                    : std::function<qint64()>([]() { return Scheduler::instance().monotonicMs(); }))
{}

bool StallDetector::check(bool buffering, bool running)
{
    const qint64 now = m_clock();
    if (buffering && running && now >= m_quietUntilMs) {
        // The spell is dated from the first buffering check. With checks at 0, 1000 and 2000 ms
        // the third one reports, since 2000 is above 1500 and 1000 is not.
        if (!m_stalledSinceMs)
            m_stalledSinceMs = now;
        if (m_reported || now - *m_stalledSinceMs <= kThresholdMs)
            return false;
        m_reported = true;
        return true;
    }
    // One check without buffering, while not running or inside the quiet window ends the spell, so
    // the next one counts from zero and may be reported again.
    m_stalledSinceMs.reset();
    m_reported = false;
    return false;
}

qint64 StallDetector::quiet()
{
    // Windows overlap rather than add up: calls at 10000 and 11000 ms end the quiet at 15000. The
    // maximum keeps the end from moving back.
    m_quietUntilMs = std::max(m_quietUntilMs, m_clock() + kQuietMs);
    return m_quietUntilMs;
}

StallAction StreamStallPolicy::decide(bool running, double leadS, double remainingS)
{
    // A lead that reaches the end of the title is no stall: with 5 s left and 5 s buffered nothing
    // more is needed.
    if (!m_stalled && running && leadS < kStallBelowS && leadS < remainingS) {
        m_stalled = true;
        return StallAction::stall;
    }
    if (!m_stalled)
        return StallAction::none;
    // The gap between 8 and 30 s keeps the answer from flipping back and forth. Near the end the
    // remainder is enough: with 12 s left, a lead of 12 counts as buffered. Running is not asked
    // for, as the session may stand still because of the stall.
    if (leadS >= std::min(kBufferedFromS, remainingS)) {
        m_stalled = false;
        return StallAction::buffered;
    }
    return StallAction::none;
}

// ---- the sync ----------------------------------------------------------------------

TogetherSync::TogetherSync(PlaybackController* playback, Hooks hooks,
                           std::unique_ptr<DriftPolicy> drift)
    : m_playback(playback), m_hooks(std::move(hooks)),
      m_drift(drift ? std::move(drift) : std::make_unique<DriftController>())
{}

Millis TogetherSync::dur(double seconds)
{
    const double ms = std::round(seconds * 1000.0);
    constexpr double kMax = double(qint64(1) << 40);
    // NaN is replaced before the clamp, which would pass it through to an integer conversion that
    // is undefined for it.
    return Millis(qint64(std::clamp(std::isnan(ms) ? 0.0 : ms, 0.0, kMax)));
}

double TogetherSync::_localS() const
{
    return double(m_playback->state().position.count()) / 1000.0;
}

std::optional<qint64> TogetherSync::countdownTo() const
{
    // A moment already reached counts as no countdown, even if _startPlaying() has not cleared the
    // field yet.
    if (m_countdownAt && m_hooks.serverNow() < *m_countdownAt)
        return m_countdownAt;
    return std::nullopt;
}

double TogetherSync::expectedNow() const
{
    // Without a session the local position stands in, so skip() still has a base to work from.
    return m_session ? m_session->expectedPositionAt(m_hooks.serverNow()) : _localS();
}

void TogetherSync::run(QCoro::Task<void>&& task)
{
    detach(std::move(task), kSyncTag);
}

void TogetherSync::changed()
{
    if (m_hooks.onChanged)
        m_hooks.onChanged();
}

void TogetherSync::send(const QString& action, double positionS)
{
    // Never awaited: a slow server must not hold up the next tick.
    if (m_hooks.sendControl)
        run(m_hooks.sendControl(action, positionS));
}

void TogetherSync::report(double positionS)
{
    if (m_hooks.reportPosition)
        run(m_hooks.reportPosition(positionS));
}

void TogetherSync::start()
{
    if (m_tickTimer.isActive() || m_disposed)
        return;
    m_tickTimer = Timer::periodic(kTickMs, [this]() { tick(); });
}

void TogetherSync::apply(const TogetherSession& session)
{
    if (m_disposed)
        return;
    // An older snapshot of the same session is dropped so a late arrival cannot turn the player
    // back. An equal seq passes, and seq is not compared across different sessions.
    if (m_session && m_session->id == session.id && session.seq < m_session->seq)
        return;
    // Only these fields move the session clock. A snapshot that differs elsewhere must not restart
    // a countdown or seek the player again.
    const bool clockChanged =
        !m_session || m_session->id != session.id || m_session->playing != session.playing ||
        m_session->atMs != session.atMs || m_session->positionS != session.positionS;
    m_session = session;
    if (clockChanged) {
        const auto& last = session.lastAction;
        syncLog(QStringLiteral("clock-update"),
                Json{{"seq", session.seq},
                     {"playing", session.playing},
                     {"pos_s", session.positionS},
                     {"in_ms", session.atMs - m_hooks.serverNow()},
                     {"action", syncTextOrNull(last ? std::optional(last->action) : std::nullopt)},
                     {"by", last ? Json(last->user.id) : Json(nullptr)}});
        if (m_armed && sessionStarted(session)) {
            // After a stall the policy must remember that it is stalled, or decide() could not
            // answer buffered for it later. Any other action starts it afresh.
            if (!last || last->action != u"stall")
                m_policy.reset();
            _schedule();
        }
    }
    changed();
}

void TogetherSync::arm()
{
    if (m_armed || m_disposed)
        return;
    m_armed = true;
    syncLog(QStringLiteral("arm"),
            Json{{"session", m_session ? Json(m_session->id.toStdString()) : Json(nullptr)},
                 {"started", m_session && sessionStarted(*m_session)}});
    // Snapshots that came before arming were only stored, so the latest one is acted on now.
    if (m_session && sessionStarted(*m_session))
        _schedule();
    changed();
}

// atServerMs is a moment on the server clock, not a delay. The delay is worked out anew on each
// leg, so a clock correction made in between is taken in.
void TogetherSync::_armSchedule(qint64 atServerMs, std::function<void()> step)
{
    const qint64 inMs = atServerMs - m_hooks.serverNow();
    // A step that is due or overdue runs at once, inside the caller's own call.
    if (inMs < 1) {
        step();
        return;
    }
    // A moment past the timer's range is reached in legs: a timer that
    // cannot count that far must not fire at once instead.
    if (inMs > kMaxTimerMs) {
        // A moment 3000000000 ms away takes a first leg of 2147483647 ms and a second of about
        // 852516353.
        m_scheduleTimer = Timer::singleShot(
            kMaxTimerMs, [this, atServerMs, step]() { _armSchedule(atServerMs, step); });
        return;
    }
    m_scheduleTimer = Timer::singleShot(inMs, std::move(step));
}

void TogetherSync::_pauseStep()
{
    // This may run from a timer, so it reads the session held now rather than the one it was
    // planned for.
    if (m_disposed || !m_session)
        return;
    run(m_playback->pause());
    run(m_playback->setRate(1.0));
    run(_seek(QStringLiteral("pause"), m_session->positionS));
    m_drift->settle();
    changed();
}

void TogetherSync::_schedule()
{
    // The plan of the previous snapshot must not fire into this one, for instance by starting the
    // player before the new moment.
    m_scheduleTimer.cancel();
    const TogetherSession s = *m_session;
    const qint64 inMs = s.atMs - m_hooks.serverNow();
    if (!s.playing) {
        // The countdown ends at once even when the pause itself lies ahead; until then the player
        // is left as it is.
        m_countdownAt.reset();
        if (inMs < 1)
            _pauseStep();
        else
            _armSchedule(s.atMs, [this]() { _pauseStep(); });
        return;
    }
    if (inMs < 1) {
        _startPlaying();
        return;
    }
    // The player is parked at the start position, so that at the agreed moment little more than
    // play is left to do.
    m_countdownAt = s.atMs;
    run(m_playback->pause());
    run(m_playback->setRate(1.0));
    // An offset of 50 ms or less is not worth a seek.
    if (std::abs(_localS() - s.positionS) > 0.05)
        run(_seek(QStringLiteral("countdown"), s.positionS));
    m_drift->settle();
    syncLog(QStringLiteral("countdown"), Json{{"to_pos_s", s.positionS}, {"in_ms", inMs}});
    _armSchedule(s.atMs, [this]() { _startPlaying(); });
}

void TogetherSync::_startPlaying()
{
    if (m_disposed || !m_session || !m_session->playing)
        return;
    m_countdownAt.reset();
    // The position is taken for this moment, not from the snapshot, so someone who joins late
    // lands where the group is now.
    const double expected = m_session->expectedPositionAt(m_hooks.serverNow());
    if (!m_hooks.stream || m_hooks.stream->canPlayAt(expected)) {
        const double off = _localS() - expected;
        // Up to a quarter of a second off is left to the drift policy: 0.2 s plays on from where
        // it is, 0.4 s seeks first.
        if (std::abs(off) > 0.25)
            run(_seek(QStringLiteral("start"), expected));
        syncLog(QStringLiteral("play"), Json{{"expected_s", expected}, {"off_s", off}});
        run(m_playback->setRate(1.0));
        run(m_playback->play());
        m_drift->settle();
    } else {
        // The stream cannot supply this position yet. The player waits paused, and _streamTick()
        // tries again on later ticks.
        m_rejoinWait = true;
        run(m_playback->pause());
        syncLog(QStringLiteral("stream-rejoin-wait"), Json{{"expected_s", expected}});
    }
    changed();
}

// The reason is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<void> TogetherSync::_seek(QString why, double toS)
{
    if (m_hooks.stream && !m_hooks.stream->canPlayAt(toS)) {
        syncLog(QStringLiteral("seek-skipped"),
                Json{{"why", why.toStdString()}, {"to_s", toS}, {"reason", "streaming"}});
        m_rejoinWait = true;
        run(m_playback->pause());
        co_return;
    }
    if (m_hooks.fileCanPlayAt && !m_hooks.fileCanPlayAt(toS)) {
        syncLog(QStringLiteral("seek-skipped"),
                Json{{"why", why.toStdString()}, {"to_s", toS}, {"reason", "not-downloaded"}});
        // Ticks now count as buffering, which can lead to a stall report. Only
        // setWaitingForData(false) takes the flag back.
        m_waitingForData = true;
        co_return;
    }
    // A seek brings buffering of its own; the quiet window is opened first so that it is not
    // reported as a stall.
    m_stall.quiet();
    syncLog(QStringLiteral("local-seek"),
            Json{{"why", why.toStdString()}, {"from_s", _localS()}, {"to_s", toS}});
    co_await m_playback->seek(dur(toS));
}

void TogetherSync::tick()
{
    if (!m_session || m_disposed || !m_armed || !sessionStarted(*m_session))
        return;
    const TogetherSession s = *m_session;
    m_ticks += 1;
    // During a countdown the session says playing but nobody should move yet, so neither stalls
    // nor missing progress count.
    const bool running = s.playing && !countdownTo();
    // While rejoining, the player is held on purpose, so stall and drift checks would misread it.
    if (_streamTick(s, running))
        return;
    const PlaybackState& player = m_playback->state();
    const bool buffering = player.buffering || m_waitingForData;
    const double local = _localS();
    if (m_stall.check(buffering, running)) {
        syncLog(QStringLiteral("stall-sent"),
                Json{{"pos_s", local}, {"waiting_for_data", m_waitingForData}});
        send(QStringLiteral("stall"), local);
    }
    const double expected = expectedNow();
    const bool shouldPlay = running && player.playing && !buffering;
    const DriftAction action = m_drift->sample(countingDown(), shouldPlay, expected, local);
    if (m_ticks % 10 == 0 && running) {
        const auto d = m_drift->drift();
        syncLog(QStringLiteral("drift"), Json{{"local_s", local},
                                              {"expected_s", expected},
                                              {"drift_s", d ? Json(*d) : Json(nullptr)},
                                              {"rate", m_drift->rate()},
                                              {"buffering", buffering}});
    }
    switch (action.type) {
    case DriftActionType::setRate:
        run(m_playback->setRate(action.rate.value_or(1.0)));
        break;
    case DriftActionType::seek:
        // The seek replaces the gradual correction, so the changed rate must not carry on after
        // it.
        run(m_playback->setRate(1.0));
        run(_seek(QStringLiteral("drift"), action.target.value_or(expected)));
        break;
    // No seek follows; listeners are told so they can read outOfSync(), and resync() resets the
    // policy.
    case DriftActionType::tripped:
        run(m_playback->setRate(1.0));
        changed();
        break;
    case DriftActionType::none:
        break;
    }
    // Sent on every tenth counted tick, about every 10 s, and also during a countdown, unlike the
    // drift log above.
    if (m_ticks % 10 == 0 && s.playing)
        report(local);
}

// Returns true when the rejoin wait has used up the tick and the caller must stop there.
bool TogetherSync::_streamTick(const TogetherSession& session, bool running)
{
    if (!m_hooks.stream)
        return false;
    const StreamHooks& stream = *m_hooks.stream;
    if (m_rejoinWait) {
        // A running clock moves on while the player gets going, so the check looks 2 s ahead: with
        // the group at 100 s, 102 must be playable. A paused session stays at its position.
        const double at = session.playing ? expectedNow() + 2.0 : session.positionS;
        if (!stream.canPlayAt(at))
            return true;
        m_rejoinWait = false;
        syncLog(QStringLiteral("stream-rejoin"), Json{{"at_s", at}});
        send(QStringLiteral("buffered"), at);
        // In a countdown or a pause the player is only put in place; a pending start is left to
        // the timer.
        if (session.playing && !countingDown())
            _startPlaying();
        else
            run(_seek(QStringLiteral("rejoin"), session.positionS));
        changed();
        return true;
    }
    const double local = _localS();
    const double lead = stream.leadS(local);
    switch (m_policy.decide(running, lead, stream.durationS - local)) {
    case StallAction::stall:
        syncLog(QStringLiteral("stream-prestall"), Json{{"pos_s", local}, {"lead_s", lead}});
        // The early report already covers this gap, so the buffering that may follow must not send
        // a second stall.
        m_stall.quiet();
        send(QStringLiteral("stall"), local);
        break;
    case StallAction::buffered:
        syncLog(QStringLiteral("stream-buffered"), Json{{"pos_s", local}, {"lead_s", lead}});
        send(QStringLiteral("buffered"), local);
        break;
    case StallAction::none:
        break;
    }
    return false;
}

// ---- the user's requests -----------------------------------------------------------

QCoro::Task<void> TogetherSync::togglePlay()
{
    if (!m_session)
        co_return;
    // Play is only asked for: the player starts when the server's snapshot arrives, together with
    // the others.
    if (!m_session->playing) {
        const double at = m_session->positionS;
        syncLog(QStringLiteral("send"), Json{{"action", "play"}, {"pos_s", at}});
        co_await m_hooks.sendControl(QStringLiteral("play"), at);
        co_return;
    }
    const double local = _localS();
    // Taken before the request, so a newer snapshot that arrives while waiting can be told from no
    // answer.
    const qint64 pressedAt = m_session->seq;
    run(m_playback->pause());
    syncLog(QStringLiteral("send"), Json{{"action", "pause"}, {"pos_s", local}});
    // The object may be destroyed during the wait. This shared copy outlives it and has to be read
    // before any member.
    const auto alive = m_alive;
    std::exception_ptr failure;
    try {
        co_await m_hooks.sendControl(QStringLiteral("pause"), local);
    } catch (...) {
        // Held back so the player is first returned to the group's clock; the caller still gets
        // the failure afterwards.
        failure = std::current_exception();
    }
    // The pause was only local until the server moves the group: when no
    // newer snapshot came (a vote, a refusal, a failure) the player goes
    // back to the group's clock instead of sitting paused alone.
    if (*alive && !m_disposed && m_armed && m_session && m_session->seq <= pressedAt &&
        sessionStarted(*m_session))
        _schedule();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> TogetherSync::seekTo(double positionS)
{
    const double at = std::max(0.0, positionS);
    syncLog(QStringLiteral("send"), Json{{"action", "seek"}, {"pos_s", at}});
    co_await m_hooks.sendControl(QStringLiteral("seek"), at);
}

QCoro::Task<void> TogetherSync::skip(double deltaS)
{
    // Counted from the group's position, not the local one, so a player that has drifted does not
    // pull the others with it.
    double target = expectedNow() + deltaS;
    const double duration = double(m_playback->state().duration.count()) / 1000.0;
    // Stops 1 s short of the end: from 95 s of 100, a skip of 10 gives 99. With no known duration
    // there is no upper limit.
    if (duration > 0)
        target = std::min(target, duration - 1.0);
    co_await seekTo(target);
}

QCoro::Task<void> TogetherSync::resync()
{
    syncLog(QStringLiteral("resync"), Json{{"local_s", _localS()}, {"expected_s", expectedNow()}});
    const auto alive = m_alive;
    if (m_hooks.resyncClock)
        co_await m_hooks.resyncClock();
    if (!*alive || m_disposed)
        co_return;
    // Reset only after the clock has been refreshed, so the policy starts over on the corrected
    // time.
    m_drift->reset();
    changed();
    if (!m_session || !sessionStarted(*m_session))
        co_return;
    // During a countdown neither branch runs, as the timer set by _schedule() still makes the
    // start.
    if (m_session->playing && !countingDown()) {
        co_await _seek(QStringLiteral("resync"), expectedNow() + m_drift->lead());
        if (*alive && !m_disposed)
            co_await m_playback->play();
    } else if (!m_session->playing) {
        co_await _seek(QStringLiteral("resync"), m_session->positionS);
    }
}

// Both timers call back into this object, so they are cancelled here. Later calls of start(),
// apply(), arm() and tick() do nothing.
void TogetherSync::dispose()
{
    m_disposed = true;
    m_scheduleTimer.cancel();
    m_tickTimer.cancel();
}

} // namespace ombla
