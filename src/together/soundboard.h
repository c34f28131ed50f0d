#pragma once

// The soundboard of a watch-together session: clips fired by anyone play
// for everybody at the server time stamped on them, over a film whose
// volume is lowered while they sound.

#include "api/models/pack_models.h"
#include "api/ombla_api.h"
#include "core/scheduler.h"
#include "services/sse_parser.h"
#include "services/together/soundboard_prefs.h"
#include "together/sound_output.h"

#include <QObject>
#include <QPointer>

#include <QSet>
#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace ombla {

class PlaybackController;

// Lowers the film's volume while clips play and glides it back after the
// last one, unless the user moved the volume meanwhile. Its clock is a
// monotonic one, so a wall-clock step cannot stretch or skip a restore.
class MovieDucker
{
public:
    static const double kFactor; // 10^(−2/15): about −4 dB
    static constexpr qint64 kStepMs = 30;
    static constexpr qint64 kDuckMs = 120;
    static constexpr qint64 kRestoreMs = 400;
    static constexpr qint64 kHoldMs = 150;

    // nowMs: milliseconds of a monotonic clock; the scheduler's by default.
    explicit MovieDucker(PlaybackController* playback, std::function<qint64()> nowMs = {});
    ~MovieDucker();
    MovieDucker(const MovieDucker&) = delete;
    MovieDucker& operator=(const MovieDucker&) = delete;

    void duck(std::chrono::milliseconds clip);
    void restore();
    // Puts the volume back at once (when nobody moved it) and stops.
    void dispose();
    // Stops without touching the volume.
    void forget();
    // The film volume before the duck; none while not ducked.
    std::optional<double> baseVolume() const { return m_base; }

private:
    double _volume() const;
    void _set(double volume);
    void _glide(qint64 ms, double from, double to);
    void _step();
    // Whether volume is one this ducker set (or started from) that the
    // player may still report; forgets the ones it reported before it.
    bool _reportedMine(double volume);

    QPointer<PlaybackController> m_playback;
    std::function<qint64()> m_nowMs;
    std::optional<double> m_base;
    std::optional<double> m_ducked;
    // The volumes set, oldest first, from the last one the player reported.
    // A loaded player reports several steps late; reports come in order, so
    // once it shows one of these the older ones can no longer appear, and a
    // volume not among them is the user's.
    std::deque<double> m_unreported;
    static constexpr std::size_t kMaxUnreported = 40;
    qint64 m_restoreAt = 0;
    Timer m_restoreTimer;
    Timer m_glideTimer;
    int m_steps = 0;
    int m_step = 0;
    double m_from = 0;
    double m_to = 0;
};

struct SoundboardInputs
{
    std::shared_ptr<OmblaApi> api;
    std::function<qint64()> serverNow;
    std::shared_ptr<SoundOutput> output;
    std::function<SoundboardPrefs()> prefs;
    std::function<models::PacksCatalog()> catalog;
    std::function<bool()> allowed;
    std::optional<qint64> myId;
    std::unique_ptr<MovieDucker> ducker;
    std::function<void(qint64 userId, QString emoji)> onSeat;
    std::function<void(QString text)> onToast;
    std::function<void(QString itemId)> onUsed;
};

class SoundboardController : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxLateMs = 1500;
    // A clip stamped further ahead than this is dropped: a far-off stamp
    // is a broken one, and its timer would only pile up.
    static constexpr qint64 kMaxAheadMs = 30'000;
    static constexpr qint64 kLoadLimitMs = 2000;
    static constexpr std::size_t kMaxSeen = 200;
    static constexpr int kMaxAtOnce = 3;

    explicit SoundboardController(SoundboardInputs inputs, QObject* parent = nullptr);
    ~SoundboardController() override;

    void onLive(const LiveEvent& event, const std::optional<QString>& sessionId);
    void handle(const Json& data, const QString& sessionId, bool fromMe = false);
    QCoro::Task<void> send(QString sessionId, models::PackItem item);
    void dispose(bool restoreVolume = true);

    MovieDucker& ducker() { return *m_in.ducker; }
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    static QCoro::Task<void> _schedule(QPointer<SoundboardController> self, models::PackItem item,
                                       qint64 at);
    static QCoro::Task<void> _send(QPointer<SoundboardController> self, QString sessionId,
                                   models::PackItem item);
    void _start(const models::PackItem& item, const std::shared_ptr<PreparedSound>& prepared);
    bool _remember(const QString& key);

    SoundboardInputs m_in;
    std::list<QString> m_seenOrder;
    QSet<QString> m_seen;
    std::list<Timer> m_pending;
    std::vector<qint64> m_endsAt;
    bool m_disposed = false;
};

} // namespace ombla
