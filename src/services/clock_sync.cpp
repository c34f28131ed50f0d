/*
 * Estimates the server's clock as an offset added to a monotonic clock. start() arms two timers
 * and runs a first pass; sync() takes timed readings one after another, best() picks the shortest
 * round trip and accept() decides whether it replaces the kept sample. serverNow() uses only that
 * kept sample, so it never waits for a pass. m_busy lets one pass run at a time, and a forced call
 * arriving meanwhile leaves its wish in m_pendingForce.
 */
#include "services/clock_sync.h"

#include "account/service_inputs.h"
#include "api/ombla_api.h"
#include "core/json.h"
#include "core/mono_clock.h"

#include <cstdlib>

namespace ombla {

namespace {
const QString kClockSyncLog = QStringLiteral("clock");
}

std::optional<ClockSample> ClockSample::best(const std::vector<ClockSample>& samples)
{
    std::optional<ClockSample> out;
    for (const auto& s : samples) {
        if (!out || s.rttMs < out->rttMs)
            out = s;
    }
    return out;
}

ClockSync::ClockSync(FetchFn fetch, MonoClock* clock) : m_fetch(std::move(fetch)), m_clock(clock) {}

ClockSync::~ClockSync()
{
    // A pass waiting on m_fetch can resume after this object is gone; the killed token tells it to
    // leave the members alone.
    m_alive.kill();
    stop();
}

MonoClock& ClockSync::clock() const
{
    return m_clock ? *m_clock : monoClock();
}

qint64 ClockSync::serverNow() const
{
    const qint64 now = clock().nowMs();
    return m_accepted ? now + m_accepted->offsetMs : now;
}

void ClockSync::start()
{
    if (!m_syncTimer.isActive())
        m_syncTimer = Timer::periodic(kSyncPeriodMs, [this]() { detach(sync(), kClockSyncLog); });
    if (!m_jumpTimer.isActive())
        m_jumpTimer = Timer::periodic(kJumpCheckMs, [this]() { checkJump(); });
    // Sets the reference the next jump check measures from.
    (void)clock().jumpMs();
    detach(sync(), kClockSyncLog);
}

// A pass already under way is not interrupted and can still accept a sample.
void ClockSync::stop()
{
    m_syncTimer.cancel();
    m_jumpTimer.cancel();
}

void ClockSync::checkJump()
{
    const qint64 jump = clock().jumpMs();
    // Jumps in both directions count: -1000 ms starts a sync, 999 ms does not.
    if (std::llabs(jump) < kJumpLimitMs)
        return;
    syncLog(QStringLiteral("clock-jump"), Json{{"jump_ms", jump}});
    // Forced, so the new best sample replaces the kept one even when its round trip is slower.
    detach(sync(true), kClockSyncLog);
}

QCoro::Task<bool> ClockSync::sync(bool force)
{
    if (m_busy) {
        if (force)
            m_pendingForce = true;
        co_return false;
    }
    const auto alive = m_alive.watch();
    m_busy = true;
    std::exception_ptr failure;
    bool changed = false;
    try {
        std::vector<ClockSample> retained;
        for (int i = 0; i < kSamplesPerSync; ++i) {
            const qint64 t0 = clock().nowMs();
            std::optional<qint64> serverMs;
            try {
                auto fetching = m_fetch();
                serverMs = co_await std::move(fetching);
            } catch (...) {
            }
            // Must come before any use of a member after the await, whether the fetch succeeded or
            // threw.
            if (!alive)
                co_return false;
            if (!serverMs) {
                // Two failures in a row at the start end the pass; a failure
                // after a good sample is only skipped.
                if (retained.empty() && i > 0)
                    break;
                continue;
            }
            const qint64 t1 = clock().nowMs();
            const qint64 rtt = t1 - t0;
            // Assumes the server read its clock halfway through the trip. With t0 = 1000, t1 =
            // 1200 and a server time of 5100, rtt is 200 and the offset 5100 + 100 - 1200 = 4000,
            // so serverNow() gives 5200 at t1.
            const ClockSample sample{*serverMs + rtt / 2 - t1, rtt, t1};
            // A slow reading counts only while nothing is accepted yet, when a rough estimate
            // beats none.
            if (rtt <= kMaxRttMs || !m_accepted)
                retained.push_back(sample);
        }
        const auto best = ClockSample::best(retained);
        if (!best) {
            syncLog(QStringLiteral("clock-failed"), Json{{"force", force}});
        } else {
            // m_pendingForce is read here, after the last await, so a forced call made at any
            // point of the pass still counts.
            changed = accept(*best, force || m_pendingForce);
        }
    } catch (...) {
        // Held until the flags below are cleared; with m_busy left set, every later sync() would
        // return false at once.
        failure = std::current_exception();
    }
    m_busy = false;
    m_pendingForce = false;
    if (failure)
        std::rethrow_exception(failure);
    co_return changed;
}

bool ClockSync::accept(const ClockSample& s, bool force)
{
    if (!m_accepted || force) {
        const std::optional<ClockSample> a = m_accepted;
        m_accepted = s;
        syncLog(QStringLiteral("clock"),
                Json{{"offset_ms", s.offsetMs},
                     {"rtt_ms", s.rttMs},
                     {"why", a ? "forced" : "first"},
                     {"change_ms", a ? Json(s.offsetMs - a->offsetMs) : Json()}});
        // The sample is replaced either way, but an unchanged offset is reported as no change.
        return !(a && a->offsetMs == s.offsetMs);
    }
    const ClockSample a = *m_accepted;
    const bool lower = s.rttMs < a.rttMs;
    const qint64 since = s.takenAtMs - a.takenAtMs;
    // Lets a slower sample take over from an old one. With a kept round trip of 40 ms the limit is
    // 2 * 40 + 100 = 180 ms: a 180 ms sample wins once more than 10 minutes have passed, a 300 ms
    // one only after more than 30.
    const bool stale =
        since > kStaleMs || (since > kStaleIfCloseMs && s.rttMs <= 2 * a.rttMs + 100);
    if (!lower && !stale) {
        syncLog(QStringLiteral("clock-kept"), Json{{"offset_ms", a.offsetMs},
                                                   {"rtt_ms", a.rttMs},
                                                   {"sample_offset_ms", s.offsetMs},
                                                   {"sample_rtt_ms", s.rttMs}});
        return false;
    }
    // Small differences do not move the time base: from an offset of 4000, 4059 is ignored and
    // 4060 is taken.
    if (std::llabs(s.offsetMs - a.offsetMs) >= kSameOffsetMs) {
        m_accepted = s;
        syncLog(QStringLiteral("clock"), Json{{"offset_ms", s.offsetMs},
                                              {"rtt_ms", s.rttMs},
                                              {"why", lower ? "lower-rtt" : "stale"},
                                              {"change_ms", s.offsetMs - a.offsetMs}});
        return true;
    }
    // Close enough: keep the offset, but remember the better round trip and
    // the newer time so staleness counts from now.
    m_accepted = ClockSample{a.offsetMs, s.rttMs, s.takenAtMs};
    return false;
}

QCoro::Task<qint64> fetchServerTime(reg::Registry* registry)
{
    // Read at each call, so a replaced API is picked up; the local pointer keeps this one alive
    // during the await.
    std::shared_ptr<OmblaApi> api = registry->read(serviceApiProvider);
    auto asking = api->serverTimeMs();
    const qint64 ms = co_await std::move(asking);
    co_return ms;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<ClockSync>>
    clockSyncProvider("clockSyncProvider", [](reg::Ref& ref) {
        reg::Registry* registry = &ref.registry();
        auto sync = std::make_shared<ClockSync>([registry]() { return fetchServerTime(registry); });
        ref.onDispose([sync]() { sync->stop(); });
        return sync;
    });

} // namespace ombla
