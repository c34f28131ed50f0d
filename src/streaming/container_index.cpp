/*
 * Finds where a video file keeps its index and turns that index into points of time and byte
 * offset. locateIndex needs only the start of the file and answers with the byte range to read,
 * plus the segment start and time scale that parseCues needs for Matroska. parseMp4Curve instead
 * works from the sample tables of an MP4 moov box. Both formats are read through small helpers
 * that check each position against the buffer, since every size and count comes from the file
 * itself.
 */
#include "streaming/container_index.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace ombla {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMiB = 1048576;
constexpr qint64 kMp4Limit = 64 * kMiB;
// Sample tables that reach past seven days are not a film: refusing them
// bounds the per-second table and every decode-time sum below.
constexpr qint64 kMaxSeconds = 604800;

// Matroska element ids, written with their length marker bits as _element returns them, so they
// can be compared directly.
constexpr quint64 kEbml = 0x1A45DFA3;
constexpr quint64 kSegment = 0x18538067;
constexpr quint64 kCluster = 0x1F43B675;
constexpr quint64 kSeekHead = 0x114D9B74;
constexpr quint64 kSeek = 0x4DBB;
constexpr quint64 kSeekId = 0x53AB;
constexpr quint64 kSeekPosition = 0x53AC;
constexpr quint64 kInfo = 0x1549A966;
constexpr quint64 kTimecodeScale = 0x2AD7B1;
constexpr quint64 kDuration = 0x4489;
constexpr quint64 kCues = 0x1C53BB6B;
constexpr quint64 kCuePoint = 0xBB;
constexpr quint64 kCueTime = 0xB3;
constexpr quint64 kCueTrackPositions = 0xB7;
constexpr quint64 kCueClusterPosition = 0xF1;

qint64 addSat(qint64 a, quint64 b)
{
    // Testing by subtraction cannot overflow itself. A saturated position still compares as past
    // the end of the file, where a wrapped one would turn negative.
    if (a >= 0 && b > quint64(kMax - a))
        return kMax;
    return a + qint64(b);
}

quint8 byteAtPos(QByteArrayView b, qint64 pos)
{
    return quint8(b[pos]);
}

// Big-endian, n bytes from pos; bytes at or past the buffer end are not read.
quint64 _uint(QByteArrayView b, qint64 pos, qint64 n)
{
    quint64 v = 0;
    // A value holds at most eight bytes. A field cut off by the buffer yields the number its
    // present bytes form: 01 02 read with n = 4 gives 0x0102, and no bytes at all give 0.
    for (qint64 i = 0; i < n && i < 8; ++i) {
        if (pos + i < 0 || pos + i >= b.size())
            break;
        v = (v << 8) | byteAtPos(b, pos + i);
    }
    return v;
}

struct Vint
{
    qint64 value; // -1: every value bit set
    qint64 length;
};

// Reads an EBML variable-length integer, whose first set bit tells its length. The bytes 40 02
// have that bit in second place, so the length is 2; the value is 2 for a size, or 0x4002 for an
// id, which keeps the marker.
std::optional<Vint> _vint(QByteArrayView b, qint64 pos, bool keepMarker)
{
    if (pos < 0 || pos >= b.size())
        return std::nullopt;
    const quint8 first = byteAtPos(b, pos);
    // The loop below needs a set bit in this byte to stop.
    if (first == 0)
        return std::nullopt;
    qint64 len = 1;
    while (!(first & (0x80 >> (len - 1))))
        ++len;
    if (pos + len > b.size())
        return std::nullopt;
    const quint8 marker = quint8(0x80 >> (len - 1));
    quint64 v = keepMarker ? first : quint64(first & (marker - 1));
    bool allOnes = (first & (marker - 1)) == (marker - 1);
    for (qint64 i = 1; i < len; ++i) {
        const quint8 c = byteAtPos(b, pos + i);
        allOnes = allOnes && c == 0xFF;
        v = (v << 8) | c;
    }
    // A size with every value bit set means "unknown" in EBML: FF gives -1 with length 1. Ids are
    // exempt, as they are compared whole.
    if (!keepMarker && allOnes)
        return Vint{-1, len};
    return Vint{qint64(v), len};
}

struct Element
{
    quint64 id;
    qint64 offset;
    qint64 dataStart;
    qint64 size; // -1: open-ended
    bool openEnded() const { return size < 0; }
    // Meaningful only after openEnded() was ruled out; with size -1 it would lie before dataStart.
    qint64 end() const { return dataStart + size; }
};

// Decodes the header only. The content may reach past the buffer, so callers compare end() with
// the buffer size or read through _uint, which stops there.
std::optional<Element> _element(QByteArrayView b, qint64 pos)
{
    const auto id = _vint(b, pos, true);
    if (!id)
        return std::nullopt;
    const auto size = _vint(b, pos + id->length, false);
    if (!size)
        return std::nullopt;
    return Element{quint64(id->value), pos, pos + id->length + size->length, size->value};
}

struct Box
{
    std::string type;
    qint64 dataStart;
    qint64 end;
};

// Reads an MP4 box header: a 32-bit size that counts the header itself, then four type characters.
// Size 1 means a 64-bit size follows the type, and size 0 means the box fills the rest of its
// parent. The given end must lie inside the buffer, since the returned bounds are trusted by later
// reads.
std::optional<Box> _box(QByteArrayView b, qint64 pos, qint64 end)
{
    if (end - pos < 8)
        return std::nullopt;
    quint64 size = _uint(b, pos, 4);
    qint64 header = 8;
    if (size == 1) {
        if (end - pos < 16)
            return std::nullopt;
        size = _uint(b, pos + 8, 8);
        header = 16;
    } else if (size == 0) {
        size = quint64(end - pos);
    }
    // A size below the header length could keep a caller's walk from moving on, and one beyond the
    // parent would lead its reads out of bounds.
    if (size < quint64(header) || size > quint64(end - pos))
        return std::nullopt;
    return Box{std::string(b.data() + pos + 4, 4), pos + header, pos + qint64(size)};
}

using BoxMap = std::map<std::string, std::pair<qint64, qint64>>;

BoxMap _children(QByteArrayView b, qint64 start, qint64 end)
{
    BoxMap found;
    qint64 pos = start;
    for (int i = 0; i < 4096; ++i) {
        const auto box = _box(b, pos, end);
        if (!box)
            break;
        // The first box of a type wins; later ones with the same type are ignored.
        found.try_emplace(box->type, box->dataStart, box->end);
        pos = box->end;
    }
    return found;
}

IndexLocation _headAndTail(ContainerKind kind, qint64 fileSize)
{
    IndexLocation loc;
    loc.kind = kind;
    // The fallback when the head does not show where the index is: the last MiB, or the whole file
    // when it is smaller. An empty or unknown size yields no range.
    if (fileSize > 0)
        loc.ranges.push_back({std::max<qint64>(0, fileSize - kMiB), fileSize});
    return loc;
}

// Steps over the top-level boxes by their sizes until it meets moov or leaves the head. With a
// 32-byte ftyp and an mdat of 900,000,000 bytes, o reaches 900,000,032, far past the head, and the
// range runs from there to the end of the file.
IndexLocation _mp4(QByteArrayView head, qint64 fileSize)
{
    qint64 o = 0;
    for (int boxes = 0; boxes < 64; ++boxes) {
        if (fileSize - 8 < o)
            break;
        // The boxes before o were not moov, so if the file has one it starts at o or later.
        if (head.size() - 8 < o)
            return IndexLocation{ContainerKind::mp4, {{o, fileSize}}, std::nullopt, 1000000, {}};
        quint64 size = _uint(head, o, 4);
        qint64 header = 8;
        if (size == 1) {
            if (head.size() - 16 < o)
                break;
            size = _uint(head, o + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(fileSize - o);
        }
        if (size < quint64(header))
            break;
        if (QByteArrayView(head.data() + o + 4, 4) == "moov") {
            // A moov that claims more than the file holds is cut at the file's end.
            const qint64 end = size > quint64(fileSize - o) ? fileSize : o + qint64(size);
            return IndexLocation{ContainerKind::mp4, {{o, end}}, std::nullopt, 1000000, {}};
        }
        if (size > quint64(fileSize - o))
            break; // the next box would start past the file
        o += qint64(size);
    }
    return _headAndTail(ContainerKind::mp4, fileSize);
}

qint64 clampedLen(qint64 size)
{
    return std::min<qint64>(size, 8);
}

// Children of [start, end) that also lie in the buffer, up to the first
// element that cannot be read or is open-ended.
template <typename Fn> void walkChildren(QByteArrayView b, qint64 start, qint64 end, Fn&& fn)
{
    qint64 pos = start;
    while (pos < end && pos < b.size()) {
        const auto child = _element(b, pos);
        if (!child || child->openEnded())
            return;
        fn(*child);
        // A header takes at least two bytes and the size is not negative here, so the walk always
        // advances.
        pos = child->end();
    }
}

IndexLocation _mkv(QByteArrayView head, qint64 fileSize)
{
    const auto ebml = _element(head, 0);
    if (!ebml || ebml->openEnded())
        return _headAndTail(ContainerKind::mkv, fileSize);
    const auto segment = _element(head, ebml->end());
    // The segment itself may be open-ended, because only the start of its data is used below.
    if (!segment || segment->id != kSegment)
        return _headAndTail(ContainerKind::mkv, fileSize);
    // Matroska counts seek and cluster positions from this byte, not from the start of the file.
    const qint64 segmentStart = segment->dataStart;

    std::optional<qint64> cues;
    std::optional<quint64> scale;
    std::optional<double> duration;
    qint64 pos = segmentStart;
    for (int n = 0; n < 32; ++n) {
        if (pos >= head.size())
            break;
        const auto el = _element(head, pos);
        // Clusters hold the media itself, so the search for metadata ends at the first one.
        if (!el || el->openEnded() || el->id == kCluster)
            break;
        if (el->id == kSeekHead) {
            walkChildren(head, el->dataStart, el->end(), [&](const Element& seek) {
                if (seek.id != kSeek)
                    return;
                std::optional<quint64> id, position;
                walkChildren(head, seek.dataStart, seek.end(), [&](const Element& f) {
                    if (f.id == kSeekId)
                        id = _uint(head, f.dataStart, clampedLen(f.size));
                    else if (f.id == kSeekPosition)
                        position = _uint(head, f.dataStart, clampedLen(f.size));
                });
                // With the segment data at 48, a stored position of 5,000 means byte 5,048 of the
                // file.
                if (id == kCues && position)
                    cues = addSat(segmentStart, *position);
            });
        } else if (el->id == kInfo) {
            walkChildren(head, el->dataStart, el->end(), [&](const Element& f) {
                if (f.id == kTimecodeScale) {
                    scale = _uint(head, f.dataStart, clampedLen(f.size));
                } else if (f.id == kDuration) {
                    duration.reset();
                    // A float cut off by the buffer must be refused: _uint would return a
                    // shortened number whose bits mean a quite different duration.
                    if ((f.size == 4 || f.size == 8) && f.end() <= head.size()) {
                        const quint64 raw = _uint(head, f.dataStart, f.size);
                        if (f.size == 4) {
                            // _uint has already turned the big-endian bytes into a native integer,
                            // so copying its bits gives the float.
                            const quint32 bits = quint32(raw);
                            float v;
                            std::memcpy(&v, &bits, 4);
                            duration = double(v);
                        } else {
                            double v;
                            std::memcpy(&v, &raw, 8);
                            duration = v;
                        }
                    }
                }
            });
        } else if (el->id == kCues) {
            // An element met directly replaces a position from the seek head. Its header offset is
            // kept, not its data start, because parseCues reads the header first.
            cues = el->offset;
        }
        pos = el->end();
    }

    IndexLocation loc;
    // A position at or past the end of the file, including a saturated one, cannot be used.
    if (!cues || *cues >= fileSize)
        loc = _headAndTail(ContainerKind::mkv, fileSize);
    else
        loc.ranges.push_back({*cues, std::min(fileSize, addSat(*cues, kMiB))});
    loc.kind = ContainerKind::mkv;
    loc.segmentStart = segmentStart;
    // The scale is in nanoseconds per tick. A missing, zero or oversized value falls back to the
    // format's default of 1,000,000, or one millisecond.
    loc.timecodeScale = scale && *scale > 0 && *scale <= quint64(kMax) ? qint64(*scale) : 1000000;
    // The stored duration counts ticks: 5,400,000 of them at 1,000,000 ns give 5,400 s.
    if (duration)
        loc.durationS = *duration * double(scale.value_or(1000000)) / 1e9;
    return loc;
}

} // namespace

IndexLocation locateIndex(QByteArrayView head, qint64 fileSize)
{
    if (head.size() >= 4 && _uint(head, 0, 4) == kEbml)
        return _mkv(head, fileSize);
    // The slice below needs eight bytes: four of size and four of type.
    if (head.size() < 8)
        return _headAndTail(ContainerKind::other, fileSize);
    const QByteArrayView type = head.sliced(4, 4);
    if (type == "ftyp" || type == "moov" || type == "mdat" || type == "free" || type == "wide")
        return _mp4(head, fileSize);
    return _headAndTail(ContainerKind::other, fileSize);
}

// Expects bytes to begin exactly at the Cues header. The returned end is relative to this buffer,
// and the points stay in file order, without sorting.
std::optional<CuesIndex> parseCues(QByteArrayView bytes, qint64 segmentStart, qint64 timecodeScale)
{
    const auto cues = _element(bytes, 0);
    if (!cues || cues->id != kCues || cues->openEnded())
        return std::nullopt;
    CuesIndex out;
    out.end = cues->end();
    qint64 pos = cues->dataStart;
    while (pos < out.end && pos < bytes.size()) {
        const auto point = _element(bytes, pos);
        // A cue point cut off by the buffer ends the walk; those read before it are still
        // returned.
        if (!point || point->openEnded() || point->end() > bytes.size())
            break;
        pos = point->end();
        if (point->id != kCuePoint)
            continue;
        std::optional<quint64> time, cluster;
        walkChildren(bytes, point->dataStart, point->end(), [&](const Element& f) {
            if (f.id == kCueTime) {
                time = _uint(bytes, f.dataStart, clampedLen(f.size));
            } else if (f.id == kCueTrackPositions && !cluster) {
                // Only the first cluster position of a cue point counts, and the search stays
                // inside that point even if the child claims to be longer.
                walkChildren(bytes, f.dataStart, std::min(f.end(), point->end()),
                             [&](const Element& p) {
                                 if (p.id == kCueClusterPosition && !cluster)
                                     cluster = _uint(bytes, p.dataStart, clampedLen(p.size));
                             });
            }
        });
        // Time 12,000 at 1,000,000 ns is 12 s, and cluster 700,000 in a segment at 48 becomes
        // offset 700,048. A point lacking either value is skipped.
        if (time && cluster)
            out.points.push_back(
                {double(*time) * double(timecodeScale) / 1e9, addSat(segmentStart, *cluster)});
    }
    return out;
}

namespace {

// The shared per-second table of every track's sample bytes.
struct SecondTable
{
    std::vector<qint64> buckets;
    void add(qint64 second, quint64 bytes)
    {
        // addTrack refuses times from seven days on before it calls this, which keeps the table to
        // 604,800 entries at most.
        if (qint64(buckets.size()) <= second)
            buckets.resize(std::size_t(second) + 1, 0);
        auto& slot = buckets[std::size_t(second)];
        slot = addSat(slot, bytes);
    }
};

// Adds one track's samples to the table; false when the decode times pass
// the seven-day bound. `finalTime` gets the decode time after the last
// sample. Runs of a uniform size are added per second, never per sample,
// so the work follows the size of the tables and of the per-second table,
// not the sample counts a file claims.
bool addTrack(QByteArrayView stts, qint64 timescale, quint64 uniform, quint64 sampleCount,
              QByteArrayView sizes, SecondTable& table, qint64& finalTime)
{
    const qint64 limit = kMaxSeconds * timescale; // timescale < 2^32: no overflow
    const quint64 entries = _uint(stts, 4, 4);
    qint64 t = 0;
    quint64 sample = 0;
    for (quint64 e = 0; e < entries && sample < sampleCount; ++e) {
        // Four bytes of version and flags and four of entry count come first, then pairs of sample
        // count and time step.
        const qint64 at = 8 + qint64(e) * 8;
        if (at + 8 > stts.size())
            break;
        // The size table decides how many samples exist; a run claiming more is cut to those left.
        const qint64 count = qint64(std::min<quint64>(_uint(stts, at, 4), sampleCount - sample));
        const qint64 delta = qint64(_uint(stts, at + 4, 4));
        // The whole run, up to the time after its last sample, stays inside
        // the bound; past it the sums below could not overflow either.
        if (delta > 0 && count > (limit - t) / delta)
            return false;
        // Steps of zero length pass the test above whatever t is, so the start time needs its own
        // check.
        if (t / timescale >= kMaxSeconds)
            return false;
        if (uniform == 0) {
            // Bounded by the size table, which must lie in the buffer.
            for (qint64 k = 0; k < count; ++k)
                table.add((t + k * delta) / timescale, _uint(sizes, qint64(sample + k) * 4, 4));
        } else if (delta == 0) {
            table.add(t / timescale, quint64(count) * uniform);
        } else {
            // Each round adds all samples of one second at once. With timescale 1000, delta 40 and
            // t 0, next is (1000 + 39) / 40 = 25, so samples 0 to 24 go into second 0.
            qint64 k = 0;
            while (k < count) {
                const qint64 second = (t + k * delta) / timescale;
                // Samples before the next second: t + j*delta < (second+1)*timescale.
                const qint64 next = ((second + 1) * timescale - t + delta - 1) / delta;
                // The upper bound ends the run, and the lower one guarantees that k moves on.
                const qint64 hi = std::min(count, std::max(next, k + 1));
                table.add(second, quint64(hi - k) * uniform);
                k = hi;
            }
        }
        t += count * delta;
        sample += quint64(count);
    }
    finalTime = t;
    return true;
}

} // namespace

std::optional<Mp4Index> parseMp4Curve(QByteArrayView bytes)
{
    if (bytes.size() > kMp4Limit)
        return std::nullopt;
    const qint64 len = bytes.size();
    std::optional<Box> moov;
    qint64 pos = 0;
    for (int i = 0; i < 16 && !moov; ++i) {
        const auto box = _box(bytes, pos, len);
        // A box that runs past the buffer also ends up here, so moov must be present in full.
        if (!box)
            return std::nullopt;
        if (box->type == "moov")
            moov = box;
        pos = box->end;
    }
    if (!moov)
        return std::nullopt;

    SecondTable table;
    std::optional<qint64> base;
    double duration = 0;
    pos = moov->dataStart;
    for (int i = 0; i < 64; ++i) {
        const auto trak = _box(bytes, pos, moov->end);
        if (!trak)
            break;
        pos = trak->end;
        if (trak->type != "trak")
            continue;
        const BoxMap trakKids = _children(bytes, trak->dataStart, trak->end);
        const auto mdia = trakKids.find("mdia");
        if (mdia == trakKids.end())
            continue;
        const BoxMap mdiaKids = _children(bytes, mdia->second.first, mdia->second.second);
        const auto mdhd = mdiaKids.find("mdhd");
        const auto minf = mdiaKids.find("minf");
        if (mdhd == mdiaKids.end() || minf == mdiaKids.end())
            continue;
        const auto [mdhdStart, mdhdEnd] = mdhd->second;
        if (mdhdStart >= mdhdEnd)
            continue;
        // Version 1 stores its two dates in 64 bits, which puts the timescale at 4 + 8 + 8 = 20
        // bytes; otherwise it follows at 4 + 4 + 4 = 12.
        const qint64 scaleAt = mdhdStart + (quint8(bytes[mdhdStart]) == 1 ? 20 : 12);
        if (scaleAt + 4 > mdhdEnd)
            continue;
        const qint64 timescale = qint64(_uint(bytes, scaleAt, 4));
        if (timescale <= 0)
            continue;
        const BoxMap minfKids = _children(bytes, minf->second.first, minf->second.second);
        const auto stbl = minfKids.find("stbl");
        if (stbl == minfKids.end())
            continue;
        const BoxMap tables = _children(bytes, stbl->second.first, stbl->second.second);
        const auto stts = tables.find("stts");
        const auto stsz = tables.find("stsz");
        if (stts == tables.end() || stsz == tables.end())
            continue;
        // Chunk offsets are 32 bits wide in stco and 64 in co64, which is consulted only when stco
        // is absent.
        auto chunks = tables.find("stco");
        qint64 width = 4;
        if (chunks == tables.end()) {
            chunks = tables.find("co64");
            width = 8;
        }
        if (chunks != tables.end()) {
            const auto [start, end] = chunks->second;
            const QByteArrayView box = bytes.sliced(start, end - start);
            const quint64 count = _uint(box, 4, 4);
            for (quint64 e = 0; e < count; ++e) {
                const qint64 at = 8 + qint64(e) * width;
                if (at + width > box.size())
                    break;
                const quint64 raw = _uint(box, at, width);
                const qint64 offset = raw > quint64(kMax) ? kMax : qint64(raw);
                // The lowest chunk offset over the tracks becomes the file position at which the
                // curve starts.
                base = base ? std::min(*base, offset) : offset;
            }
        }
        // Fields are read inside their own box only.
        const auto [sizesStart, sizesEnd] = stsz->second;
        const QByteArrayView sizes = bytes.sliced(sizesStart, sizesEnd - sizesStart);
        const quint64 uniform = _uint(sizes, 4, 4);
        const quint64 sampleCount = _uint(sizes, 8, 4);
        // A uniform size of 0 means one 4-byte size per sample after the 12-byte header: 52 bytes
        // hold (52 - 12) / 4 = 10. A track claiming more is skipped, which also bounds the
        // per-sample loop in addTrack.
        if (uniform == 0 && (sizes.size() < 12 || quint64(sizes.size() - 12) / 4 < sampleCount))
            continue;
        const auto [sttsStart, sttsEnd] = stts->second;
        qint64 finalTime = 0;
        // One track beyond the time bound rejects the whole file, as its samples may already be
        // partly in the shared table.
        if (!addTrack(bytes.sliced(sttsStart, sttsEnd - sttsStart), timescale, uniform, sampleCount,
                      sizes.size() >= 12 ? sizes.sliced(12) : QByteArrayView(), table, finalTime))
            return std::nullopt;
        duration = std::max(duration, double(finalTime) / double(timescale));
    }
    // A single second of data gives only one point, which is no curve.
    if (table.buckets.size() < 2 || duration <= 0)
        return std::nullopt;
    Mp4Index out;
    out.durationS = duration;
    out.points.reserve(table.buckets.size());
    // Each point holds the bytes that come before its second: a base of 1,000 and buckets of 500,
    // 300 and 200 give 1,000, 1,500 and 1,800. These are estimates, as if all tracks' samples lay
    // in time order without gaps.
    qint64 sum = base.value_or(0);
    for (std::size_t j = 0; j < table.buckets.size(); ++j) {
        out.points.push_back({double(j), sum});
        sum = addSat(sum, quint64(table.buckets[j]));
    }
    return out;
}

} // namespace ombla
