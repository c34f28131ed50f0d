// libFuzzer entries for the container index readers: whatever bytes a
// server sends as a media file must give a location, a curve or nothing,
// never a read out of bounds, an overflow or a long loop. One program per
// reader, chosen at build time.

#include "streaming/container_index.h"

#include <cstddef>
#include <cstdint>
#include <limits>

using namespace ombla;

namespace {

// A curve built from what a reader found must answer its questions within
// the file, whatever the points were.
void useCurve(const std::vector<CurvePoint>& points, qint64 size, double durationS)
{
    const ByteCurve curve = ByteCurve::fromIndex(points, size, durationS);
    for (double t : {-1.0, 0.0, 0.5, durationS / 2, durationS, durationS + 1}) {
        (void)curve.byteAt(t);
        (void)curve.bitrateAt(t, 30);
    }
    auto seq = curve.checkpoints(durationS / 3);
    for (int i = 0; i < 64 && seq.next(); ++i) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
#if defined(FUZZ_LOCATE)
    for (qint64 fileSize : {qint64(size), qint64(size) * 4096, std::numeric_limits<qint64>::max(),
                            qint64(0), qint64(-1)}) {
        const IndexLocation loc = locateIndex(bytes, fileSize);
        if (loc.kind == ContainerKind::mkv && loc.segmentStart && !loc.ranges.empty() &&
            loc.ranges[0].first < qint64(size)) {
            const auto cues =
                parseCues(bytes.sliced(loc.ranges[0].first), *loc.segmentStart, loc.timecodeScale);
            if (cues)
                useCurve(cues->points, fileSize, loc.durationS.value_or(1));
        }
    }
#elif defined(FUZZ_CUES)
    for (auto [segment, scale] : {std::pair<qint64, qint64>{0, 1000000},
                                  {std::numeric_limits<qint64>::max() - 1, 1000000000000}}) {
        if (const auto cues = parseCues(bytes, segment, scale))
            useCurve(cues->points, qint64(size) * 100, 3600);
    }
#elif defined(FUZZ_MP4)
    if (const auto mp4 = parseMp4Curve(bytes))
        useCurve(mp4->points, qint64(size) * 100, mp4->durationS);
#else
#error "choose the reader with FUZZ_LOCATE, FUZZ_CUES or FUZZ_MP4"
#endif
    return 0;
}
