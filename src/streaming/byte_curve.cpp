/*
 * Maps playing time to a byte position in a media file and derives bitrates and download
 * checkpoints from that. A curve comes either from index points or, without an index, from a
 * straight line between start and end, which carries a safety margin. byteAt does the
 * interpolation, and bitrateAt and Checkpoints build on it.
 */
#include "streaming/container_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ombla {

namespace {

// Nearest integer, halves away from zero, saturated to the 64-bit range.
qint64 roundHalfAway(double v)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    if (!(v == v))
        return 0;
    // The bounds lie just below 2^63, about 9.22e18, because llround has no defined result outside
    // the 64-bit range.
    if (v >= 9.2e18)
        return kMax;
    if (v <= -9.2e18)
        return -kMax;
    return std::llround(v);
}

} // namespace

ByteCurve ByteCurve::fromIndex(std::vector<CurvePoint> points, qint64 sizeBytes, double durationS)
{
    // A stable sort keeps points of equal time in the order given, so the filter below retains the
    // first of them.
    std::stable_sort(points.begin(), points.end(), [](const CurvePoint& a, const CurvePoint& b) {
        return a.seconds < b.seconds;
    });
    ByteCurve curve;
    for (const CurvePoint& p : points) {
        // Times must rise and offsets must not fall: of (10 s, 500), (20 s, 400) and (30 s, 900)
        // the second is dropped.
        if (curve.m_points.empty() ||
            (p.offset >= curve.m_points.back().offset && p.seconds > curve.m_points.back().seconds))
            curve.m_points.push_back(p);
    }
    if (curve.m_points.empty() || curve.m_points.front().seconds > 0)
        curve.m_points.insert(curve.m_points.begin(), CurvePoint{0.0, 0});
    if (curve.m_points.back().seconds < durationS)
        curve.m_points.push_back({durationS, sizeBytes});
    curve.m_indexed = true;
    curve.m_sizeBytes = sizeBytes;
    curve.m_durationS = durationS;
    curve.m_margin = 1.0;
    return curve;
}

ByteCurve ByteCurve::linear(qint64 sizeBytes, double durationS)
{
    ByteCurve curve;
    curve.m_points = {{0.0, 0}, {durationS, sizeBytes}};
    curve.m_sizeBytes = sizeBytes;
    curve.m_durationS = durationS;
    // A straight line hides local peaks, so bitrates and checkpoints are raised by 30 percent;
    // byteAt stays unscaled.
    curve.m_margin = 1.3;
    return curve;
}

qint64 ByteCurve::byteAt(double t) const
{
    if (t <= 0)
        return 0;
    if (t >= m_durationS)
        return m_sizeBytes;
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        const CurvePoint& p = m_points[i];
        if (p.seconds < t)
            continue;
        const CurvePoint& q = m_points[i - 1];
        const double fraction =
            p.seconds == q.seconds ? 1.0 : (t - q.seconds) / (p.seconds - q.seconds);
        // Between (10 s, 1000) and (20 s, 3000), a time of 15 s gives 2000.
        return roundHalfAway(double(q.offset) + double(p.offset - q.offset) * fraction);
    }
    return m_sizeBytes;
}

double ByteCurve::bitrateAt(double t, double windowS) const
{
    const qint64 c = byteAt(t);
    const qint64 d = byteAt(t + windowS);
    // Near the end the window shrinks to the time left, matching byteAt, which stops at the file
    // size.
    const double w = std::min(windowS, m_durationS - t);
    double rate = 0;
    if (w > 0)
        rate = double(d - c) * 8 / w;
    else if (m_durationS > 0)
        rate = double(m_sizeBytes) * 8 / m_durationS;
    return rate * m_margin;
}

// Keeps only a pointer, so the curve must outlive its checkpoints and stay in place.
ByteCurve::Checkpoints::Checkpoints(const ByteCurve& curve, double fromS)
    : m_curve(&curve), m_fromS(fromS), m_base(curve.byteAt(fromS)), m_nextS(fromS + 30)
{}

std::optional<CurvePoint> ByteCurve::Checkpoints::next()
{
    if (m_done)
        return std::nullopt;
    const ByteCurve& c = *m_curve;
    if (c.m_indexed) {
        while (m_index < c.m_points.size()) {
            const CurvePoint& p = c.m_points[m_index++];
            if (p.seconds > m_fromS)
                return p;
        }
        m_done = true;
        return std::nullopt;
    }
    if (m_nextS < c.m_durationS) {
        const double at = m_nextS;
        // Counted from m_fromS, not added to the last time, so rounding errors do not pile up.
        // Starting at 10 s the first checkpoint is 40 s, and step 1 then gives 70 s.
        m_nextS = m_fromS + 30.0 * double(++m_step + 1);
        return CurvePoint{at, m_base + roundHalfAway(double(c.byteAt(at) - m_base) * c.m_margin)};
    }
    m_done = true;
    // The last checkpoint is the end of the file, with the margin applied to the bytes after
    // m_base only.
    return CurvePoint{c.m_durationS,
                      m_base + roundHalfAway(double(c.m_sizeBytes - m_base) * c.m_margin)};
}

} // namespace ombla
