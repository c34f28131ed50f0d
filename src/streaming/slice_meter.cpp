/*
 * Turns chunk sizes and a microsecond clock into bit rates per slice: add fills and closes slices,
 * and finish must follow the last add to settle the open one.
 */
#include "streaming/slice_meter.h"

namespace ombla {

void SliceMeter::start()
{
    m_start = m_clock();
    m_sliceStart = *m_start;
}

std::optional<double> SliceMeter::add(qint64 byteCount)
{
    const qint64 now = m_clock();
    if (!m_start) {
        m_start = now;
        m_sliceStart = now;
    }
    m_total += byteCount;
    m_sliceBytes += byteCount;
    std::optional<double> closed;
    // A chunk after a long gap can close several slices: the first takes all the bytes, the rest
    // record 0.
    while (now - m_sliceStart >= kSliceUs) {
        const double rate = static_cast<double>(m_sliceBytes) * 8.0 * 1'000'000.0 / kSliceUs;
        if (m_warmUp)
            m_warmUp = false;
        else
            m_slices.append(rate);
        closed = rate;
        m_sliceBytes = 0;
        m_sliceStart += kSliceUs;
    }
    return closed;
}

void SliceMeter::finish()
{
    const qint64 now = m_clock();
    const qint64 open = now - m_sliceStart;
    if (!m_warmUp && open > 249'999 && m_sliceBytes > 0)
        m_slices.append(static_cast<double>(m_sliceBytes) * 8.0 * 1'000'000.0 / open);
    // With fewer than two slices, the average over the whole transfer replaces them, warm-up
    // included.
    const qint64 since = now - m_start.value_or(now);
    if (m_slices.size() < 2 && since > 0 && m_total > 0)
        m_slices = {static_cast<double>(m_total) * 8.0 * 1'000'000.0 / since};
}

qint64 SliceMeter::elapsedUs() const
{
    return m_start ? m_clock() - *m_start : 0;
}

} // namespace ombla
