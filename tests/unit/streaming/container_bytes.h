/*
 * Builds byte strings from the inside out: big-endian integers become IDs, sizes and fields, and
 * elements or boxes wrap payloads that are already finished, so a length comes from the data at
 * hand. The EBML half puts an ID and a marked size before the payload; the MP4 half puts a size
 * that counts its own header and a four-character type. The builders share no state, so their
 * results can be nested, joined or cut into broken structures.
 */
#pragma once

// Builders of Matroska elements and MP4 boxes, byte by byte, for tables
// that ffmpeg would never write.

#include <QByteArray>
#include <QtGlobal>

#include <cstring>
#include <initializer_list>

namespace ombla::testbytes {

// Writes the low n bytes of v, most significant first; higher bits are dropped, so be(0x1234, 1)
// gives the byte 0x34.
inline QByteArray be(quint64 v, int n)
{
    QByteArray out(n, '\0');
    for (int i = n - 1; i >= 0; --i, v >>= 8)
        out[i] = char(v & 0xFF);
    return out;
}

inline QByteArray cat(std::initializer_list<QByteArray> parts)
{
    QByteArray out;
    for (const auto& p : parts)
        out += p;
    return out;
}

// ---- EBML ----------------------------------------------------------------

// An ID as the Matroska tables write it, marker included.
inline QByteArray ebmlId(quint64 id)
{
    // An ID takes as many bytes as its value needs: 0xEC one, 0x4DBB two. The n < 8 test comes
    // first because a shift by 64 bits is undefined.
    int n = 1;
    while (n < 8 && (id >> (8 * n)) != 0)
        ++n;
    return be(id, n);
}

// A size in `len` bytes (1 to 8).
inline QByteArray ebmlSize(quint64 size, int len = 8)
{
    QByteArray out = be(size, len);
    // The position of the marker bit tells the length: 0x80 for one byte, 0x01 for eight. The
    // value has to fit in 7 * len bits, or it runs into the marker; 0x7F in one byte becomes 0xFF,
    // the open-ended size.
    out[0] = char(quint8(out[0]) | quint8(0x80 >> (len - 1)));
    return out;
}

// A size with every value bit set: the element is open-ended.
inline QByteArray openSize(int len = 8)
{
    QByteArray out(len, char(0xFF));
    out[0] = char(0xFF >> (len - 1));
    return out;
}

inline QByteArray el(quint64 id, const QByteArray& data, int sizeLen = 8)
{
    return ebmlId(id) + ebmlSize(quint64(data.size()), sizeLen) + data;
}

inline QByteArray elUint(quint64 id, quint64 v, int n = 8)
{
    return el(id, be(v, n));
}

inline QByteArray elFloat(quint64 id, double v, int width)
{
    // The bit pattern is copied into an integer so that be() can put it in big-endian order.
    // Widths other than 4 and 8 get filler bytes, for malformed floats.
    if (width == 4) {
        const float f = float(v);
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        return el(id, be(bits, 4));
    }
    if (width == 8) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        return el(id, be(bits, 8));
    }
    return el(id, QByteArray(width, '\x40'));
}

inline constexpr quint64 kEbml = 0x1A45DFA3, kSegment = 0x18538067, kSeekHead = 0x114D9B74,
                         kSeek = 0x4DBB, kSeekId = 0x53AB, kSeekPosition = 0x53AC,
                         kInfo = 0x1549A966, kTimecodeScale = 0x2AD7B1, kDuration = 0x4489,
                         kCues = 0x1C53BB6B, kCuePoint = 0xBB, kCueTime = 0xB3,
                         kCueTrackPositions = 0xB7, kCueTrack = 0xF7, kCueClusterPosition = 0xF1,
                         kCluster = 0x1F43B675, kVoid = 0xEC;

inline QByteArray ebmlHeader()
{
    return el(kEbml, el(0x4282, QByteArray("matroska")));
}

// Fixed field widths make points with equally many clusters equally long, whatever their values:
// 54 bytes with one cluster.
inline QByteArray cuePoint(quint64 time, std::initializer_list<quint64> clusters)
{
    QByteArray data = elUint(kCueTime, time, 4);
    for (quint64 c : clusters)
        data += el(kCueTrackPositions, elUint(kCueTrack, 1, 1) + elUint(kCueClusterPosition, c, 4));
    return el(kCuePoint, data);
}

// ---- MP4 -----------------------------------------------------------------

inline QByteArray box(const char* type, const QByteArray& data)
{
    // The size counts the 8 header bytes too, so an empty box says 8. The type must hold four
    // characters.
    return be(quint64(data.size()) + 8, 4) + QByteArray(type, 4) + data;
}

// Size field 1 and the 64-bit size after the type.
inline QByteArray box64(const char* type, const QByteArray& data)
{
    return be(1, 4) + QByteArray(type, 4) + be(quint64(data.size()) + 16, 8) + data;
}

inline QByteArray mdhd(quint32 timescale, int version = 0)
{
    if (version == 1) // version+flags, 8-byte creation and change times, timescale at 20
        return box("mdhd", be(0x01000000, 4) + be(0, 8) + be(0, 8) + be(timescale, 4) + be(0, 8) +
                               be(0, 4));
    return box("mdhd", be(0, 4) + be(0, 4) + be(0, 4) + be(timescale, 4) + be(0, 4) + be(0, 4));
}

struct SttsRun
{
    quint32 count;
    quint32 delta;
};

inline QByteArray stts(std::initializer_list<SttsRun> runs)
{
    QByteArray data = be(0, 4) + be(quint64(runs.size()), 4);
    for (const auto& r : runs)
        data += be(r.count, 4) + be(r.delta, 4);
    return box("stts", data);
}

// A nonzero size field applies to every sample, so no table follows the count; stszTable writes 0
// there and then lists the sizes.
inline QByteArray stszUniform(quint32 size, quint32 count)
{
    return box("stsz", be(0, 4) + be(size, 4) + be(count, 4));
}

inline QByteArray stszTable(std::initializer_list<quint32> sizes)
{
    QByteArray data = be(0, 4) + be(0, 4) + be(quint64(sizes.size()), 4);
    for (quint32 s : sizes)
        data += be(s, 4);
    return box("stsz", data);
}

inline QByteArray stco(std::initializer_list<quint64> offsets, bool wide = false)
{
    QByteArray data = be(0, 4) + be(quint64(offsets.size()), 4);
    for (quint64 o : offsets)
        data += be(o, wide ? 8 : 4);
    return box(wide ? "co64" : "stco", data);
}

inline QByteArray trak(const QByteArray& mdhdBox, const QByteArray& tables)
{
    return box("trak", box("tkhd", QByteArray(84, '\0')) +
                           box("mdia", mdhdBox + box("hdlr", QByteArray(24, '\0')) +
                                           box("minf", box("stbl", tables))));
}

} // namespace ombla::testbytes
