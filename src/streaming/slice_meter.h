#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace ombla {

// Measures a download's throughput in 500 ms slices on a microsecond clock.
// The first full slice is dropped: it carries the connection's slow start.
class SliceMeter
{
public:
    static constexpr qint64 kSliceUs = 500'000;

    explicit SliceMeter(std::function<qint64()> clockUs) : m_clock(std::move(clockUs)) {}

    void start();
    // The rate of the slice this chunk closed last, in bit/s, if any closed.
    std::optional<double> add(qint64 byteCount);
    void finish();
    // Microseconds since the start; 0 before it.
    qint64 elapsedUs() const;

    const QList<double>& slices() const { return m_slices; }
    qint64 totalBytes() const { return m_total; }

private:
    std::function<qint64()> m_clock;
    QList<double> m_slices;
    std::optional<qint64> m_start;
    qint64 m_sliceStart = 0;
    qint64 m_sliceBytes = 0;
    qint64 m_total = 0;
    bool m_warmUp = true;
};

} // namespace ombla
