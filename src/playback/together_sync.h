#pragma once

// Keeps the local player of a watch-together session on the session clock:
// every new snapshot becomes timed local actions, a 1-second tick watches
// for stalls and drift, and the user's play, pause and seek go to the
// server as control actions.

#include "api/models/together_models.h"
#include "core/scheduler.h"
#include "playback/drift_controller.h"
#include "playback/playback_controller.h"

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The stream callbacks of a streamed title.
struct StreamHooks
{
    // Seconds buffered ahead of a position.
    std::function<double(double positionS)> leadS;
    std::function<bool(double positionS)> canPlayAt;
    double durationS = 0;
};

// Reports a stall once per spell of buffering while the session runs.
class StallDetector
{
public:
    static constexpr qint64 kThresholdMs = 1500;
    static constexpr qint64 kQuietMs = 4000;
    explicit StallDetector(std::function<qint64()> clock = {});
    // True once, after more than 1.5 s of continuous buffering while running.
    bool check(bool buffering, bool running);
    // Buffering is not counted for the next 4 s (after a seek or pre-stall).
    qint64 quiet();

private:
    std::function<qint64()> m_clock;
    std::optional<qint64> m_stalledSinceMs;
    bool m_reported = false;
    qint64 m_quietUntilMs = 0;
};

enum class StallAction { none, stall, buffered };

// For a streamed title: report a stall before the player runs dry, and
// buffered once enough is there again.
class StreamStallPolicy
{
public:
    static constexpr double kStallBelowS = 8;
    static constexpr double kBufferedFromS = 30;
    StallAction decide(bool running, double leadS, double remainingS);
    void reset() { m_stalled = false; }
    bool stalled() const { return m_stalled; }

private:
    bool m_stalled = false;
};

class TogetherSync
{
public:
    struct Hooks
    {
        std::function<qint64()> serverNow;
        std::function<QCoro::Task<void>(QString action, double positionS)> sendControl;
        std::function<QCoro::Task<void>(double positionS)> reportPosition;
        std::function<void()> onChanged;
        std::function<bool(double positionS)> fileCanPlayAt;
        std::function<QCoro::Task<void>()> resyncClock;
        std::optional<StreamHooks> stream;
    };

    static constexpr qint64 kTickMs = 1000;
    // QTimer counts in int milliseconds: a later moment is reached in legs.
    static constexpr qint64 kMaxTimerMs = 2'147'483'647;

    // drift: the correction to use; the production DriftController when none.
    TogetherSync(PlaybackController* playback, Hooks hooks,
                 std::unique_ptr<DriftPolicy> drift = nullptr);
    ~TogetherSync()
    {
        dispose();
        *m_alive = false;
    }
    TogetherSync(const TogetherSync&) = delete;
    TogetherSync& operator=(const TogetherSync&) = delete;

    void start();
    void apply(const models::TogetherSession& session);
    void arm();
    void tick();
    QCoro::Task<void> togglePlay();
    QCoro::Task<void> seekTo(double positionS);
    QCoro::Task<void> skip(double deltaS);
    QCoro::Task<void> resync();
    void dispose();

    const std::optional<models::TogetherSession>& session() const { return m_session; }
    std::optional<qint64> countdownTo() const;
    bool countingDown() const { return countdownTo().has_value(); }
    bool outOfSync() const { return m_drift->tripped(); }
    double expectedNow() const;
    bool rejoinWait() const { return m_rejoinWait; }
    bool waitingForData() const { return m_waitingForData; }
    // Set by the player while its partial-download guard holds playback.
    void setWaitingForData(bool waiting) { m_waitingForData = waiting; }
    DriftPolicy& drift() { return *m_drift; }
    bool scheduled() const { return m_scheduleTimer.isActive(); }

    // Milliseconds to seconds as the player takes them: rounded, never
    // negative, at most 2^40 ms.
    static Millis dur(double seconds);

private:
    void _schedule();
    void _pauseStep();
    void _startPlaying();
    QCoro::Task<void> _seek(QString why, double toS);
    bool _streamTick(const models::TogetherSession& session, bool running);
    double _localS() const;
    bool _running() const;
    void _armSchedule(qint64 inMs, std::function<void()> step);
    void send(const QString& action, double positionS);
    void report(double positionS);
    void changed();
    void run(QCoro::Task<void>&& task);

    PlaybackController* m_playback;
    Hooks m_hooks;
    StreamStallPolicy m_policy;
    std::unique_ptr<DriftPolicy> m_drift;
    StallDetector m_stall;
    std::optional<models::TogetherSession> m_session;
    Timer m_scheduleTimer;
    Timer m_tickTimer;
    int m_ticks = 0;
    std::optional<qint64> m_countdownAt;
    bool m_rejoinWait = false;
    bool m_disposed = false;
    bool m_armed = false;
    bool m_waitingForData = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ombla
