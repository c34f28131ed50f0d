#pragma once

// Who watched together on the couch. While TV mode runs, the recorder
// follows what the player plays and measures how long it really played;
// when a viewing ends it writes, for every other profile on the couch and
// with that profile's own token, the watch state and a history entry, and
// reports the shared viewing to the server as one couch session. Inside a
// watch-together session it keeps the session's couch seats in step with
// the people on the couch. The TV root starts and stops it.

#include "core/async.h"
#include "registry/registry.h"
#include "services/now_playing.h"

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// One viewing of one media file. Times for the server come from the
// Scheduler's wall clock; the time played from its monotonic clock.
struct CouchWatch
{
    qint64 mediaFileId = 0;
    qint64 startedAtWallMs = 0;
    std::optional<qint64> playingSinceMs;
    double watchedS = 0;
    // Below 0 until the first report.
    double startPositionS = -1;
    bool seatedTogether = false;

    // Adds the stretch played since the last call, then plays or pauses.
    void playing(bool isPlaying);
};

class TvCouch : public std::enable_shared_from_this<TvCouch>
{
public:
    static constexpr double kMinimumWatchedS = 60;

    explicit TvCouch(reg::Registry* registry, double minimumWatchedS = kMinimumWatchedS)
        : m_registry(registry), m_minimumS(minimumWatchedS)
    {}

    void start();
    void stop();
    bool running() const { return m_running; }

    void onNowPlaying(const std::optional<NowPlaying>& item);
    QCoro::Task<void> syncSeats();
    // Writes what a finished viewing owes; callers do not wait for it.
    QCoro::Task<void> finish(CouchWatch watch);

    const std::optional<CouchWatch>& current() const { return m_current; }

private:
    bool _seatedTogether() const;
    void _finishCurrent();

    reg::Registry* m_registry = nullptr;
    double m_minimumS = kMinimumWatchedS;
    bool m_running = false;
    reg::Subscription m_nowPlaying;
    reg::Subscription m_session;
    reg::Subscription m_profiles;
    std::optional<CouchWatch> m_current;
    std::optional<QString> m_lastSeats;
    AliveToken m_life;
};

// The app's one recorder, made with the minimum below.
extern const reg::ValueProvider<std::shared_ptr<TvCouch>> tvCouchProvider;
// The minimum the recorder is made with; tests lower it for short clips.
extern const reg::ValueProvider<double> tvCouchMinimumProvider;

} // namespace ombla
