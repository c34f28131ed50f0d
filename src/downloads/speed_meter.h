#pragma once

#include <QtGlobal>

#include <deque>
#include <optional>
#include <utility>

namespace ombla {

// Bytes per second of one run over the last 5 s, on the Scheduler's
// monotonic clock. A young run is measured from its first sample (but over
// 250 ms at least), so its first figure is neither zero nor a spike.
class SpeedMeter
{
public:
    static constexpr qint64 kWindowUs = 5'000'000;
    static constexpr qint64 kShortestUs = 250'000;

    void add(qint64 bytes);
    double bytesPerSecond();

private:
    void _trim(qint64 nowUs);

    std::deque<std::pair<qint64, qint64>> m_samples; // (time in µs, bytes)
    qint64 m_total = 0;
    std::optional<qint64> m_firstUs;
};

} // namespace ombla
