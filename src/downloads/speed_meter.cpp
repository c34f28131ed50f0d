/*
 * Turns byte counts into a rate over a sliding window, trimming old samples on both adding and
 * reading so that the running total matches the samples kept.
 */
#include "downloads/speed_meter.h"

#include "core/scheduler.h"

#include <algorithm>

namespace ombla {

namespace {
qint64 _meterNowUs()
{
    return Scheduler::instance().monotonicMs() * 1000;
}
} // namespace

void SpeedMeter::add(qint64 bytes)
{
    const qint64 now = _meterNowUs();
    if (!m_firstUs)
        m_firstUs = now;
    m_samples.emplace_back(now, bytes);
    m_total += bytes;
    _trim(now);
}

void SpeedMeter::_trim(qint64 nowUs)
{
    while (!m_samples.empty() && m_samples.front().first < nowUs - kWindowUs) {
        m_total -= m_samples.front().second;
        m_samples.pop_front();
    }
}

double SpeedMeter::bytesPerSecond()
{
    const qint64 now = _meterNowUs();
    _trim(now);
    if (m_samples.empty() || !m_firstUs)
        return 0.0;
    // After 1 s, 2,000,000 bytes read as 2,000,000 per second; after 10 ms the divisor is still
    // 250 ms.
    const qint64 elapsed = std::clamp(now - *m_firstUs, kShortestUs, kWindowUs);
    return double(m_total) * 1'000'000.0 / double(elapsed);
}

} // namespace ombla
