#pragma once

// A simulated watch-together world on the virtual clock: a server with the
// test server's session rules, a network with random delays (and so
// reordering), and players that follow commands after the latencies a real
// player showed. The production TogetherSync runs on top of it unchanged.

#include "api/models/together_models.h"
#include "core/async.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "playback/drift_controller.h"
#include "playback/playback_controller.h"
#include "playback/together_sync.h"

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace ombla::bench {

// How long a player takes to carry out each command (milliseconds).
struct Latencies
{
    double playMs = 40;
    double pauseMs = 20;
    double seekMs = 60;
    double rateMs = 5;
};

// The session record and its rules, as the test server has them: a start
// 3 s after everyone is ready, a play or a seek while playing starts 1.5 s
// later, pause and stall hold at the sender's position, buffered restarts a
// paused session.
class SimSession
{
public:
    static constexpr qint64 kStartDelayMs = 3000;
    static constexpr qint64 kResumeDelayMs = 1500;

    std::function<qint64()> clock;
    QString status = QStringLiteral("lobby");
    bool playing = false;
    double positionS = 0;
    qint64 atMs = 0;
    qint64 seq = 1;
    QString lastAction;
    qint64 lastBy = 0;
    qint64 hostId = 1;

    double expected(qint64 at) const
    {
        return playing ? positionS + double(std::max<qint64>(0, at - atMs)) / 1000.0 : positionS;
    }
    void timedStart(double position, qint64 delayMs, const QString& action, qint64 uid)
    {
        status = QStringLiteral("playing");
        playing = true;
        positionS = position;
        atMs = clock() + delayMs;
        lastAction = action;
        lastBy = uid;
    }
    void pauseAt(double position, const QString& action, qint64 uid)
    {
        status = QStringLiteral("paused");
        playing = false;
        positionS = std::max(0.0, position);
        atMs = clock();
        lastAction = action;
        lastBy = uid;
    }
    // Everyone is ready.
    void start()
    {
        timedStart(0, kStartDelayMs, QStringLiteral("start"), hostId);
        ++seq;
    }
    // A control action; false for an unknown one (no change).
    bool control(const QString& action, double position, qint64 uid)
    {
        if (action == u"play")
            timedStart(position, kResumeDelayMs, action, uid);
        else if (action == u"pause" || action == u"stall")
            pauseAt(position, action, uid);
        else if (action == u"seek") {
            if (playing)
                timedStart(std::max(0.0, position), kResumeDelayMs, action, uid);
            else
                pauseAt(position, action, uid);
        } else if (action == u"buffered") {
            if (!playing)
                timedStart(positionS, kResumeDelayMs, action, uid);
        } else
            return false;
        ++seq;
        return true;
    }
    Json view() const
    {
        Json j{{"id", "s1"},
               {"title_id", 1},
               {"status", status.toStdString()},
               {"playing", playing},
               {"position_s", positionS},
               {"at_ms", atMs},
               {"seq", seq},
               {"settings", Json{{"control", "everyone"}}},
               {"host", Json{{"id", hostId}, {"display_name", "Olive"}}},
               {"participants", Json::array()}};
        if (!lastAction.isEmpty())
            j["last_action"] = Json{{"action", lastAction.toStdString()},
                                    {"user", Json{{"id", lastBy}, {"display_name", ""}}}};
        return j;
    }
    models::TogetherSession snapshot() const { return models::TogetherSession::fromJson(view()); }
};

// A player whose position is known exactly at every moment; what the sync
// reads is published every 100 ms, as the real player throttles its notices.
class SimPlayer final : public PlaybackController
{
public:
    SimPlayer(Latencies latencies, double clockRate) : m_lat(latencies), m_clockRate(clockRate)
    {
        m_since = now();
        set(state().copyWith({.duration = Millis(3'600'000)}));
    }

    double truePositionS() const
    {
        if (!m_running || m_buffering)
            return m_base;
        return m_base + double(now() - m_since) / 1000.0 * m_rate * m_clockRate;
    }
    double rate() const { return m_rate; }
    bool running() const { return m_running; }
    bool buffering() const { return m_buffering; }
    // The position jumps by deltaS, as after a hiccup of the decoder.
    void jump(double deltaS)
    {
        rebase();
        m_base = std::max(0.0, m_base + deltaS);
        publish();
    }
    void setBuffering(bool on)
    {
        rebase();
        m_buffering = on;
        publish();
    }
    void publish()
    {
        set(state().copyWith({.position = Millis(qint64(std::llround(truePositionS() * 1000))),
                              .playing = m_running,
                              .buffering = m_buffering}));
    }

    QQuickItem* buildVideo(const SubtitleStyle&, QQuickItem*) override { return nullptr; }
    QCoro::Task<void> seek(Millis p) override
    {
        co_await sleep(qint64(m_lat.seekMs));
        rebase();
        m_base = double(p.count()) / 1000.0;
        publish();
    }
    QCoro::Task<void> play() override
    {
        co_await sleep(qint64(m_lat.playMs));
        rebase();
        m_running = true;
        publish();
    }
    QCoro::Task<void> pause() override
    {
        co_await sleep(qint64(m_lat.pauseMs));
        rebase();
        m_running = false;
        publish();
    }
    QCoro::Task<void> setRate(double r) override
    {
        co_await sleep(qint64(m_lat.rateMs));
        rebase();
        m_rate = r;
    }
    QCoro::Task<void> playOrPause() override { co_return; }
    QCoro::Task<void> selectAudio(TrackOption) override { co_return; }
    QCoro::Task<void> selectSubtitle(TrackOption) override { co_return; }
    QCoro::Task<QList<Chapter>> chapters() override { co_return QList<Chapter>{}; }
    QCoro::Task<void> setVolume(double) override { co_return; }
    QCoro::Task<void> toggleMute() override { co_return; }
    QCoro::Task<void> addExternalSubtitle(TrackOption) override { co_return; }
    void dispose() override { dropListeners(); }

private:
    static qint64 now() { return Scheduler::instance().monotonicMs(); }
    void rebase()
    {
        m_base = truePositionS();
        m_since = now();
    }

    Latencies m_lat;
    double m_clockRate;
    double m_base = 0;
    qint64 m_since = 0;
    double m_rate = 1.0;
    bool m_running = false;
    bool m_buffering = false;
};

// No correction at all: drift is measured, never acted on.
class NoCorrection final : public DriftPolicy
{
public:
    DriftAction sample(bool, bool, double, double) override { return DriftAction::none(); }
    std::optional<double> drift() const override { return std::nullopt; }
    double rate() const override { return 1.0; }
    bool tripped() const override { return false; }
    double lead() const override { return 0; }
    void settle() override {}
    void reset() override {}
};

// Seeks whenever the median of the last five drifts is above 0.5 s, then
// waits 3 s.
class SeekOnly final : public DriftPolicy
{
public:
    DriftAction sample(bool countingDown, bool shouldPlay, double expectedS, double localS) override
    {
        const qint64 now = Scheduler::instance().monotonicMs();
        if (!shouldPlay || countingDown) {
            m_samples.clear();
            return DriftAction::none();
        }
        m_samples.push_back(localS - expectedS);
        if (m_samples.size() > 5)
            m_samples.erase(m_samples.begin());
        const auto d = drift();
        if (!d || now < m_cooldownUntilMs || std::abs(*d) <= 0.5)
            return DriftAction::none();
        m_cooldownUntilMs = now + 3000;
        m_samples.clear();
        return DriftAction::seek(expectedS);
    }
    std::optional<double> drift() const override
    {
        if (m_samples.size() < 5)
            return std::nullopt;
        std::vector<double> s = m_samples;
        std::sort(s.begin(), s.end());
        return s[2];
    }
    double rate() const override { return 1.0; }
    bool tripped() const override { return false; }
    double lead() const override { return 0; }
    void settle() override { m_samples.clear(); }
    void reset() override { m_samples.clear(); }

private:
    std::vector<double> m_samples;
    qint64 m_cooldownUntilMs = 0;
};

// Passes everything through to the policy it wraps, counting its seeks and
// trips.
class CountingPolicy final : public DriftPolicy
{
public:
    explicit CountingPolicy(std::unique_ptr<DriftPolicy> inner) : m_inner(std::move(inner)) {}
    int seeks = 0;
    int trips = 0;

    DriftAction sample(bool countingDown, bool shouldPlay, double expectedS, double localS) override
    {
        const bool was = m_inner->tripped();
        DriftAction a = m_inner->sample(countingDown, shouldPlay, expectedS, localS);
        seeks += a.type == DriftActionType::seek;
        trips += !was && m_inner->tripped();
        return a;
    }
    std::optional<double> drift() const override { return m_inner->drift(); }
    double rate() const override { return m_inner->rate(); }
    bool tripped() const override { return m_inner->tripped(); }
    double lead() const override { return m_inner->lead(); }
    void settle() override { m_inner->settle(); }
    void reset() override { m_inner->reset(); }

private:
    std::unique_ptr<DriftPolicy> m_inner;
};

// Network delays: log-normal with a 60 ms median and a 400 ms 99th
// percentile, each drawn on its own, so later messages overtake earlier ones.
class Network
{
public:
    explicit Network(std::uint64_t seed) : m_rng(seed) {}
    qint64 delayMs()
    {
        static const double sigma = std::log(400.0 / 60.0) / 2.326;
        std::lognormal_distribution<double> d(std::log(60.0), sigma);
        return qint64(std::llround(d(m_rng)));
    }
    double normal(double mean, double sd)
    {
        std::normal_distribution<double> d(mean, sd);
        return d(m_rng);
    }
    std::mt19937_64& rng() { return m_rng; }

private:
    std::mt19937_64 m_rng;
};

} // namespace ombla::bench
