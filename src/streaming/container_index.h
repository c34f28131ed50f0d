#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

namespace ombla {

// Which byte of a streamed file holds which moment of the film: where a
// container keeps its seek index, the index's (seconds, offset) points and
// the time-to-byte curve built from them. Pure functions over buffers the
// caller has read; malformed or cut data never throws, it ends in an absent
// result or the fallback location.

enum class ContainerKind { mkv, mp4, other };

struct CurvePoint
{
    double seconds = 0;
    qint64 offset = 0;
    bool operator==(const CurvePoint&) const = default;
};

// [start, end) file offsets.
using ByteSpan = std::pair<qint64, qint64>;

struct IndexLocation
{
    ContainerKind kind = ContainerKind::other;
    // Where the index lies; empty for a file of size 0 or less.
    std::vector<ByteSpan> ranges;
    // Matroska: file offset of the Segment's data, the origin of every
    // Matroska position. Absent for other kinds or when the walk failed.
    std::optional<qint64> segmentStart;
    // Nanoseconds per Matroska tick.
    qint64 timecodeScale = 1000000;
    std::optional<double> durationS;
    bool operator==(const IndexLocation&) const = default;
};

struct CuesIndex
{
    // File order, absolute offsets.
    std::vector<CurvePoint> points;
    // Offset within the buffer just past the Cues element; beyond the
    // buffer when the buffer held only part of it.
    qint64 end = 0;
};

struct Mp4Index
{
    double durationS = 0;
    // One point per second of film.
    std::vector<CurvePoint> points;
};

// `head` holds the file from offset 0 (the first 2 MiB at most suffice).
IndexLocation locateIndex(QByteArrayView head, qint64 fileSize);

// `bytes` begins with the Cues element.
std::optional<CuesIndex> parseCues(QByteArrayView bytes, qint64 segmentStart, qint64 timecodeScale);

// `bytes` begins at a top-level box, in practice the moov box. Absent for a
// buffer over 64 MiB, a structure that does not hold, or sample tables that
// reach past seven days.
std::optional<Mp4Index> parseMp4Curve(QByteArrayView bytes);

// The time-to-byte curve of one file.
class ByteCurve
{
public:
    // Kept points rise strictly in time and never fall in bytes, from 0 s to
    // at least durationS.
    static ByteCurve fromIndex(std::vector<CurvePoint> points, qint64 sizeBytes, double durationS);
    // A straight line, with a margin of 1.3 on what it asks for.
    static ByteCurve linear(qint64 sizeBytes, double durationS);

    bool indexed() const { return m_indexed; }
    const std::vector<CurvePoint>& points() const { return m_points; }
    qint64 sizeBytes() const { return m_sizeBytes; }
    double durationS() const { return m_durationS; }
    double margin() const { return m_margin; }

    qint64 byteAt(double seconds) const;
    double bitrateAt(double seconds, double windowS) const;

    // The byte amounts that must be on disk by later times, one at a time.
    class Checkpoints
    {
    public:
        std::optional<CurvePoint> next();

    private:
        friend class ByteCurve;
        Checkpoints(const ByteCurve& curve, double fromS);
        const ByteCurve* m_curve;
        double m_fromS;
        qint64 m_base = 0;
        std::size_t m_index = 0;
        double m_nextS = 0;
        int m_step = 0;
        bool m_done = false;
    };
    // The curve must outlive the sequence.
    Checkpoints checkpoints(double fromS) const { return Checkpoints(*this, fromS); }

    bool operator==(const ByteCurve&) const = default;

private:
    bool m_indexed = false;
    std::vector<CurvePoint> m_points;
    qint64 m_sizeBytes = 0;
    double m_durationS = 0;
    double m_margin = 1.3;
};

} // namespace ombla
