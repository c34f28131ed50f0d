#pragma once

#include "core/async.h"
#include "core/scheduler.h"
#include "registry/registry.h"

#include <memory>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

class MonoClock;

// One timed reading of the server clock.
struct ClockSample
{
    // Server time minus monotonic time when the answer arrived.
    qint64 offsetMs = 0;
    // From sending the request to receiving its answer.
    qint64 rttMs = 0;
    // Monotonic time when the answer arrived.
    qint64 takenAtMs = 0;

    // The sample with the lowest round trip (the earliest of equals), or
    // none for an empty list.
    static std::optional<ClockSample> best(const std::vector<ClockSample>& samples);
    bool operator==(const ClockSample&) const = default;
};

// The estimate of the server's clock against the monotonic clock: the
// time base of everything scheduled across devices. It keeps the best
// sample, refreshes it every 300 s and after the wall clock jumps, and lives
// in memory only.
class ClockSync
{
public:
    using FetchFn = std::function<QCoro::Task<qint64>()>;

    static constexpr int kSamplesPerSync = 5;
    static constexpr qint64 kSyncPeriodMs = 300'000;
    static constexpr qint64 kJumpCheckMs = 5'000;
    static constexpr qint64 kJumpLimitMs = 1'000;
    static constexpr qint64 kMaxRttMs = 1'500;
    static constexpr qint64 kSameOffsetMs = 60;
    static constexpr qint64 kStaleMs = 1'800'000;
    static constexpr qint64 kStaleIfCloseMs = 600'000;

    // fetch answers the server's time in milliseconds; clock defaults to the
    // process's monotonic clock.
    explicit ClockSync(FetchFn fetch, MonoClock* clock = nullptr);
    ~ClockSync();
    ClockSync(const ClockSync&) = delete;
    ClockSync& operator=(const ClockSync&) = delete;

    // The estimated server time; the monotonic clock alone before any
    // sample was accepted. Never fails.
    qint64 serverNow() const;
    // One pass of up to five samples. True when the accepted offset changed.
    // A call while a pass runs answers false at once; when forced it makes
    // the running pass accept its best sample as forced.
    QCoro::Task<bool> sync(bool force = false);
    // Starts the periodic and jump-check timers (once) and syncs now.
    void start();
    // Cancels both timers; the accepted sample stays.
    void stop();

    const std::optional<ClockSample>& accepted() const { return m_accepted; }
    bool isBusy() const { return m_busy; }

private:
    bool accept(const ClockSample& sample, bool force);
    void checkJump();
    MonoClock& clock() const;

    FetchFn m_fetch;
    MonoClock* m_clock;
    std::optional<ClockSample> m_accepted;
    Timer m_syncTimer;
    Timer m_jumpTimer;
    bool m_busy = false;
    bool m_pendingForce = false;
    AliveToken m_alive;
};

// The server's clock reading on the API of serviceApiProvider as it is now.
QCoro::Task<qint64> fetchServerTime(reg::Registry* registry);

// The one server clock estimate of the app; stopped with its entry.
extern const reg::ValueProvider<std::shared_ptr<ClockSync>> clockSyncProvider;

} // namespace ombla
