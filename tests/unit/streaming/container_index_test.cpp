// Where a container keeps its index and what the index says, on byte-built
// Matroska and MP4 structures that are cut, open-ended or malformed.
#include "streaming/container_index.h"
#include "support/qt_print.h"
#include "unit/streaming/container_bytes.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::testbytes;

namespace {

// Length of the tail that the location tests expect as the fallback, and of the range expected at
// a Cues position.
constexpr qint64 kMiB = 1048576;

// One range from a up to but not including b; a whole file of 1 MiB is span(0, kMiB).
std::vector<ByteSpan> span(qint64 a, qint64 b)
{
    return {{a, b}};
}

// The EBML header and a Segment of `data` with an 8-byte size; the offset
// of the Segment's data goes to `segmentStart`.
QByteArray matroska(const QByteArray& data, qint64* segmentStart = nullptr)
{
    const QByteArray header = ebmlHeader();
    // The Segment's ID takes 4 bytes and its size 8, whatever the data is. With the 30-byte header
    // the data starts at 42, so one call with empty data yields the offset for all the heads built
    // here.
    if (segmentStart)
        *segmentStart = header.size() + 4 + 8;
    return header + el(kSegment, data);
}

// The position counts from the start of the Segment's data, not from the start of the file.
QByteArray seekHead(quint64 cuesPosition)
{
    return el(kSeekHead,
              el(kSeek, el(kSeekId, ebmlId(kCues)) + elUint(kSeekPosition, cuesPosition)));
}

TEST(LocateIndex, FallbackAndMp4Walk)
{
    const QByteArray ftyp = box("ftyp", "isom\0\0\0\0isom");
    const QByteArray freeBox = box("free", QByteArray(16, '\0'));
    // A 64-bit mdat, then a moov of 4000 bytes of which the file holds only
    // the first 1000.
    const QByteArray mdat64 = box64("mdat", QByteArray(100, '\0'));
    // The 64-bit box is 116 bytes long, 16 of header and 100 of data. A walk that took its size
    // field of 1 literally would not arrive at this offset.
    const qint64 moovAt = ftyp.size() + mdat64.size();
    const QByteArray moovHeader = be(4000, 4) + "moov";
    // A 10 MB mdat whose end lies past the head.
    const QByteArray bigMdat = be(10000000, 4) + "mdat";

    struct Case
    {
        const char* name;
        QByteArray head;
        qint64 fileSize;
        ContainerKind kind;
        std::vector<ByteSpan> ranges;
    };
    // Without a usable index the expected range is the last MiB, clamped at 0: a 5000000-byte file
    // gives 3951424 to 5000000, a 4000-byte file all of itself, an empty one no range. A moov
    // whose size is known gives exactly its box, cut at the file size. A moov expected past the
    // head has no known size, so its range runs to the end of the file. Once a ftyp is seen the
    // kind stays mp4, even when the walk fails.
    const Case cases[] = {
        {"short head, not EBML", "abc", 5000000, ContainerKind::other,
         span(5000000 - kMiB, 5000000)},
        {"empty file", "", 0, ContainerKind::other, {}},
        {"file of exactly 1 MiB", "plain text head", kMiB, ContainerKind::other, span(0, kMiB)},
        {"unknown box type", box("junk", QByteArray(40, 'x')), 3 * kMiB, ContainerKind::other,
         span(2 * kMiB, 3 * kMiB)},
        {"fourth box header past the head", ftyp + freeBox + freeBox + "\0\0", 50000000,
         ContainerKind::mp4, span(ftyp.size() + 2 * freeBox.size(), 50000000)},
        {"64-bit mdat skipped, moov cut at the file size", ftyp + mdat64 + moovHeader,
         moovAt + 1000, ContainerKind::mp4, span(moovAt, moovAt + 1000)},
        {"mdat jumped over to a moov past the head", ftyp + bigMdat, ftyp.size() + 10000500,
         ContainerKind::mp4, span(ftyp.size() + 10000000, ftyp.size() + 10000500)},
        {"moov in the head", ftyp + box("moov", QByteArray(100, '\0')), 9000, ContainerKind::mp4,
         span(ftyp.size(), ftyp.size() + 108)},
        {"size 0 runs to the end, no moov", ftyp + be(0, 4) + "mdat", 2 * kMiB, ContainerKind::mp4,
         span(kMiB, 2 * kMiB)},
        {"box smaller than its header", ftyp + be(4, 4) + "free" + QByteArray(20, '\0'), 4000,
         ContainerKind::mp4, span(0, 4000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IndexLocation loc = locateIndex(c.head, c.fileSize);
        EXPECT_EQ(loc.kind, c.kind);
        EXPECT_EQ(loc.ranges, c.ranges);
        // These fields belong to Matroska, so the other kinds must leave them at their defaults.
        EXPECT_FALSE(loc.segmentStart);
        EXPECT_EQ(loc.timecodeScale, 1000000);
        EXPECT_FALSE(loc.durationS);
    }
}

TEST(LocateIndex, MatroskaWalk)
{
    const qint64 fileSize = 20000000;
    qint64 seg = 0;
    // Called for the offset alone; the bytes are thrown away.
    matroska({}, &seg);
    // A tick of 500000 ns times 8000 ticks makes 4 seconds, so a result of 8.0 would mean that the
    // default scale of 1000000 had been used.
    const QByteArray info =
        el(kInfo, elUint(kTimecodeScale, 500000, 3) + elFloat(kDuration, 8000.0, 8));

    struct Case
    {
        const char* name;
        QByteArray head;
        std::vector<ByteSpan> ranges;
        qint64 scale;
        std::optional<double> durationS;
    };
    const QByteArray cues = el(kCues, cuePoint(0, {0}));
    // With the Segment's data at 42, a SeekHead position of 5000 gives 5042. A position that lands
    // past the end falls back to the tail. Cues met during the walk are located by their ID, so
    // the range starts after the Info and the 11-byte Void (1 ID, 8 size, 2 data). What stands
    // before a stop still counts: the Info ahead of the open-ended child gives its 4.0 s, while
    // the Info behind the Cluster is not seen. A 4-byte Duration of 60000 ticks at the default
    // scale is 60 s.
    const Case cases[] = {
        {"SeekHead names the Cues", matroska(seekHead(5000) + info),
         span(seg + 5000, seg + 5000 + kMiB), 500000, 4.0},
        {"Cues past the end of the file", matroska(seekHead(fileSize) + info),
         span(fileSize - kMiB, fileSize), 500000, 4.0},
        {"Cues met in the head", matroska(info + el(kVoid, "xx") + cues),
         span(seg + info.size() + 11, seg + info.size() + 11 + kMiB), 500000, 4.0},
        {"open-ended child stops the walk",
         matroska(info + ebmlId(kVoid) + openSize() + seekHead(10)),
         span(fileSize - kMiB, fileSize), 500000, 4.0},
        {"the first Cluster stops the walk", matroska(el(kCluster, "") + seekHead(10) + info),
         span(fileSize - kMiB, fileSize), 1000000, std::nullopt},
        {"4-byte Duration", matroska(el(kInfo, elFloat(kDuration, 60000.0, 4))),
         span(fileSize - kMiB, fileSize), 1000000, 60.0},
        {"2-byte Duration", matroska(el(kInfo, elFloat(kDuration, 60000.0, 2))),
         span(fileSize - kMiB, fileSize), 1000000, std::nullopt},
        {"Duration cut by the head", matroska(el(kInfo, elFloat(kDuration, 60000.0, 8))).chopped(3),
         span(fileSize - kMiB, fileSize), 1000000, std::nullopt},
        {"scale of 0", matroska(el(kInfo, elUint(kTimecodeScale, 0, 1) + elFloat(kDuration, 5, 8))),
         span(fileSize - kMiB, fileSize), 1000000, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IndexLocation loc = locateIndex(c.head, fileSize);
        EXPECT_EQ(loc.kind, ContainerKind::mkv);
        EXPECT_EQ(loc.ranges, c.ranges);
        // The Segment's data offset is expected even where no Cues are found, since it does not
        // depend on them.
        EXPECT_EQ(loc.segmentStart, seg);
        EXPECT_EQ(loc.timecodeScale, c.scale);
        EXPECT_EQ(loc.durationS, c.durationS);
    }
}

TEST(LocateIndex, MatroskaWithoutSegmentFallsBack)
{
    // An EBML header of unknown size gives no offset at which the Segment could be looked for,
    // though a whole Segment follows here.
    const QByteArray openHeader = ebmlId(kEbml) + openSize() + el(kSegment, seekHead(10));
    const QByteArray noSegment = ebmlHeader() + el(kInfo, "");
    const QByteArray magicOnly = ebmlId(kEbml);
    // The EBML ID alone settles the kind, so even four bytes count as mkv.
    for (const QByteArray& head : {openHeader, noSegment, magicOnly}) {
        const IndexLocation loc = locateIndex(head, 3 * kMiB);
        EXPECT_EQ(loc.kind, ContainerKind::mkv);
        EXPECT_EQ(loc.ranges, span(2 * kMiB, 3 * kMiB));
        EXPECT_FALSE(loc.segmentStart);
    }
    // 64-bit positions that overflow past any file size land on the tail.
    const IndexLocation huge = locateIndex(matroska(seekHead(~0ull)), 3 * kMiB);
    EXPECT_EQ(huge.ranges, span(2 * kMiB, 3 * kMiB));
}

TEST(ParseCues, PointsAndEnd)
{
    const QByteArray body = cuePoint(100, {5000, 9000}) + cuePoint(250, {7000}) + el(kVoid, "xx") +
                            el(kCuePoint, elUint(kCueTime, 300, 4)) + cuePoint(400, {8000});
    const QByteArray cues = el(kCues, body);
    // The 40 stands for the Segment's data offset and is added to each cluster position: 5000
    // becomes 5040. Times are ticks of 1000000 ns, so 100 becomes 0.1 s.
    const auto parsed = parseCues(cues, 40, 1000000);
    ASSERT_TRUE(parsed);
    // Only the first cluster position of a point counts; a point without
    // one gives nothing.
    const std::vector<CurvePoint> expected = {{0.1, 5040}, {0.25, 7040}, {0.4, 8040}};
    EXPECT_EQ(parsed->points, expected);
    EXPECT_EQ(parsed->end, cues.size());

    // An open-ended Cues has no end to report, so it is refused even though its points are
    // readable. Another element ID and an empty buffer are refused as well.
    EXPECT_FALSE(parseCues(ebmlId(kCues) + openSize() + body, 0, 1000000));
    EXPECT_FALSE(parseCues(el(kInfo, body), 0, 1000000));
    EXPECT_FALSE(parseCues({}, 0, 1000000));
    // A child that reaches past the buffer ends the walk.
    const auto cut = parseCues(cues.chopped(3), 40, 1000000);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->points.size(), 2u);
    EXPECT_EQ(cut->end, cues.size());
}

TEST(ParseCues, ThreeMebibytesThroughOneMebibyteBuffer)
{
    // Every point below has this length, 54 bytes, because cuePoint() writes fixed widths; that
    // allows the division further down.
    const QByteArray one = cuePoint(0, {0});
    QByteArray body;
    int count = 0;
    while (body.size() < 3 * kMiB) {
        // Times step by 1000 ticks of 1 ms, so point i lies at second i, with its cluster at i *
        // 4096.
        body += cuePoint(quint64(count) * 1000, {quint64(count) * 4096});
        ++count;
    }
    const QByteArray cues = el(kCues, body);
    const auto parsed = parseCues(QByteArrayView(cues).first(kMiB), 100, 1000000);
    ASSERT_TRUE(parsed);
    const qint64 header = 4 + 8;
    // Whole points that fit after the 12-byte Cues header: 1048564 / 54 gives 19417, and the 46
    // bytes left over are a partial point that must not be reported.
    const auto inside = std::size_t((kMiB - header) / one.size());
    ASSERT_EQ(parsed->points.size(), inside);
    EXPECT_EQ(parsed->points.back(),
              (CurvePoint{double(inside - 1), 100 + qint64(inside - 1) * 4096}));
    EXPECT_EQ(parsed->end, cues.size());
    // An end past the buffer is how a caller learns that more has to be read, and how far.
    EXPECT_GT(parsed->end, kMiB);
    // The whole element read again gives every point.
    EXPECT_EQ(parseCues(cues, 100, 1000000)->points.size(), std::size_t(count));
}

// The mvhd box goes first, so the parser has to step over a box that is not a track.
QByteArray moovOf(std::initializer_list<QByteArray> traks)
{
    QByteArray data = box("mvhd", QByteArray(100, '\0'));
    for (const auto& t : traks)
        data += t;
    return box("moov", data);
}

// Expected curve with one point a second: the nth offset belongs to second n, counted from 0.
std::vector<CurvePoint> pointsOf(std::initializer_list<qint64> offsets)
{
    std::vector<CurvePoint> out;
    double s = 0;
    for (qint64 o : offsets)
        out.push_back({s++, o});
    return out;
}

TEST(ParseMp4Curve, Tables)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        std::optional<double> durationS;
        std::vector<CurvePoint> points;
    };
    // A point holds the bytes that come before its second, added to the first chunk offset. In the
    // first case two 100-byte samples a second from 1000 give 1000, 1200 and so on; the second
    // chunk at 1500 plays no part. With two tracks the lower base, 3000, is taken and the first
    // second adds 50 + 2 * 7 bytes, hence 3064. Without chunk offsets the base is 0. The refused
    // cases include a film of 0.4 s, which would have a single point.
    const Case cases[] = {
        {"uniform sizes, two samples a second, after a ftyp",
         box("ftyp", "isom") + moovOf({trak(mdhd(1000), stts({{10, 500}}) + stszUniform(100, 10) +
                                                            stco({1000, 1500}))}),
         5.0, pointsOf({1000, 1200, 1400, 1600, 1800})},
        {"version 1 mdhd: timescale 20 bytes in",
         moovOf({trak(mdhd(2, 1), stts({{4, 1}}) + stszUniform(10, 4))}), 2.0, pointsOf({0, 20})},
        {"co64 and stco: the smaller first chunk is the base, bytes of both tracks",
         moovOf({trak(mdhd(1000), stts({{2, 1000}}) + stszUniform(50, 2) + stco({3000}, true)),
                 trak(mdhd(10), stts({{4, 5}}) + stszUniform(7, 4) + stco({4000}))}),
         2.0, pointsOf({3000, 3064})},
        {"per-sample sizes",
         moovOf({trak(mdhd(1000), stts({{3, 1000}}) + stszTable({10, 20, 30}))}), 3.0,
         pointsOf({0, 10, 30})},
        {"sample count ends the time table",
         moovOf({trak(mdhd(1), stts({{2, 1}, {50, 1}}) + stszUniform(5, 3))}), 3.0,
         pointsOf({0, 5, 10})},
        {"a 64-bit moov box",
         box64("moov", box("mvhd", "") + trak(mdhd(1), stts({{2, 1}}) + stszUniform(1, 2))), 2.0,
         pointsOf({0, 1})},
        {"size table shorter than its count: track skipped",
         moovOf({trak(mdhd(1000),
                      stts({{3, 1000}}) + box("stsz", be(0, 4) + be(0, 4) + be(5, 4) + be(1, 4)))}),
         std::nullopt,
         {}},
        {"mdhd too short for its timescale",
         moovOf({trak(box("mdhd", be(0x01000000, 4) + QByteArray(12, '\0')),
                      stts({{4, 1}}) + stszUniform(1, 4))}),
         std::nullopt,
         {}},
        {"timescale 0",
         moovOf({trak(mdhd(0), stts({{4, 1}}) + stszUniform(1, 4))}),
         std::nullopt,
         {}},
        {"no stts", moovOf({trak(mdhd(1), stszUniform(1, 4))}), std::nullopt, {}},
        {"one second only",
         moovOf({trak(mdhd(10), stts({{4, 1}}) + stszUniform(1, 4))}),
         std::nullopt,
         {}},
        {"moov cut by the buffer",
         moovOf({trak(mdhd(1), stts({{4, 1}}) + stszUniform(1, 4))}).chopped(1),
         std::nullopt,
         {}},
        {"no moov among the top-level boxes",
         box("ftyp", "isom") + box("free", ""),
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseMp4Curve(c.bytes);
        // A failed assertion ends the test here, so beyond this line both optionals are filled or
        // both are empty, and the dereferences below the continue are valid.
        ASSERT_EQ(parsed.has_value(), c.durationS.has_value());
        if (!parsed)
            continue;
        EXPECT_DOUBLE_EQ(parsed->durationS, *c.durationS);
        EXPECT_EQ(parsed->points, c.points);
    }
}

TEST(ParseMp4Curve, WorkFollowsTheBufferNotTheSampleCounts)
{
    // Four billion samples at 48 kHz in one run: 83,334 seconds of film,
    // added second by second.
    const auto longRun = parseMp4Curve(
        moovOf({trak(mdhd(48000), stts({{4000000000u, 1}}) + stszUniform(2, 4000000000u))}));
    ASSERT_TRUE(longRun);
    EXPECT_NEAR(longRun->durationS, 4e9 / 48000, 1e-6);
    // 4e9 / 48000 is 83333.3, so the seconds 0 to 83333 have a point each. A second holds 48000
    // samples of 2 bytes, which makes 96000.
    ASSERT_EQ(longRun->points.size(), 83334u);
    EXPECT_EQ(longRun->points[1].offset, 96000);
    // The product is 7999968000, more than 32 bits hold, so it is computed as qint64.
    EXPECT_EQ(longRun->points.back().offset, qint64(83333) * 96000);

    // Sparse samples, one every 5000 s: the last lands on its own second.
    const auto sparse =
        parseMp4Curve(moovOf({trak(mdhd(1), stts({{100, 5000}}) + stszUniform(3, 100))}));
    ASSERT_TRUE(sparse);
    // The last sample starts at 99 * 5000 = 495000, and the curve has a point for every second up
    // to there, not up to the end of the film at 500000.
    EXPECT_EQ(sparse->points.size(), 99u * 5000 + 1);
    EXPECT_EQ(sparse->points[5000].offset, 3);
    // The bytes of the 99 samples before the last one; its own 3 bytes are not in the offset.
    EXPECT_EQ(sparse->points.back().offset, 99 * 3);

    // A billion samples in one bucket.
    const auto stacked = parseMp4Curve(moovOf(
        {trak(mdhd(1000), stts({{1000000000, 0}, {2, 1000}}) + stszUniform(4, 1000000002))}));
    ASSERT_TRUE(stacked);
    // A delta of 0 keeps the billion samples at second 0, and the first sample of the next run
    // starts there too. So 1000000001 samples of 4 bytes precede second 1.
    EXPECT_EQ(stacked->points, pointsOf({0, 4000000004}));
}

TEST(ParseMp4Curve, SevenDaysIsTheBound)
{
    // The bound is 604800 s. These tables give 700000 s in one run, 8000000 s from two huge
    // deltas, 604801 s from a single sample, and 900000 s in a second track, which spoils the
    // whole result although the first track is short.
    const QByteArray cases[] = {
        moovOf({trak(mdhd(1), stts({{700000, 1}}) + stszUniform(1, 700000))}),
        moovOf({trak(mdhd(1000), stts({{2, 4000000000u}}) + stszUniform(1, 2))}),
        moovOf({trak(mdhd(1), stts({{1, 604801}}) + stszTable({1}))}),
        moovOf({trak(mdhd(1), stts({{2, 1}}) + stszUniform(1, 2)),
                trak(mdhd(1), stts({{3, 300000}}) + stszUniform(1, 3))}),
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(parseMp4Curve(bytes));
    // Twice 302400 is exactly seven days, which is still accepted.
    EXPECT_TRUE(parseMp4Curve(moovOf({trak(mdhd(1), stts({{2, 302400}}) + stszUniform(1, 2))})));
}

TEST(ParseMp4Curve, RefusesBuffersOver64MiB)
{
    QByteArray bytes = moovOf({trak(mdhd(1), stts({{2, 1}}) + stszUniform(1, 2))});
    // Shows that the tables parse, so that the refusal at the end can come from the length alone.
    ASSERT_TRUE(parseMp4Curve(bytes));
    const qint64 freeSize = 64 * kMiB - bytes.size();
    // A free box fills the rest up to 64 MiB; its size is taken before the header is appended, so
    // it covers header and padding and the top-level boxes stay well formed.
    bytes += be(quint64(freeSize), 4) + "free";
    bytes.resize(64 * kMiB, '\0');
    EXPECT_TRUE(parseMp4Curve(bytes));
    bytes += '\0';
    EXPECT_FALSE(parseMp4Curve(bytes));
}

TEST(ByteCurve, FromIndexKeepsARisingCurve)
{
    // The input is out of order on purpose. By time it reads 5, 5, 7, 10, 20; the second point at
    // 5 is a duplicate, and 400 and 500 lie below the 600 already reached, so they are dropped.
    // The ends (0, 0) and (30, 1000) are added.
    const ByteCurve curve =
        ByteCurve::fromIndex({{10, 500}, {5, 600}, {7, 400}, {5, 700}, {20, 900}}, 1000, 30);
    const std::vector<CurvePoint> expected = {{0, 0}, {5, 600}, {20, 900}, {30, 1000}};
    EXPECT_EQ(curve.points(), expected);
    EXPECT_TRUE(curve.indexed());
    EXPECT_EQ(curve.margin(), 1.0);

    // Between points the curve is linear: 12.5 is halfway from 5 to 20, so 750 is halfway from 600
    // to 900. Times outside the curve take the value of the nearest end.
    EXPECT_EQ(curve.byteAt(-1), 0);
    EXPECT_EQ(curve.byteAt(5), 600);
    EXPECT_EQ(curve.byteAt(2.5), 300);
    EXPECT_EQ(curve.byteAt(12.5), 750);
    EXPECT_EQ(curve.byteAt(30), 1000);
    EXPECT_EQ(curve.byteAt(31), 1000);

    // A point at 0 and one past the end are kept as they are.
    const ByteCurve full = ByteCurve::fromIndex({{0, 10}, {40, 2000}}, 1000, 30);
    EXPECT_EQ(full.points(), (std::vector<CurvePoint>{{0, 10}, {40, 2000}}));
    EXPECT_EQ(ByteCurve::fromIndex({}, 50, 2).points(), (std::vector<CurvePoint>{{0, 0}, {2, 50}}));
}

TEST(ByteCurve, BitrateAt)
{
    // The end point (10, 1000) is added, so the last five seconds carry just 100 bytes.
    const ByteCurve curve = ByteCurve::fromIndex({{0, 0}, {5, 900}}, 1000, 10);
    EXPECT_DOUBLE_EQ(curve.bitrateAt(0, 5), 900 * 8 / 5.0);
    // The window is cut at the end of the film: from 8 to 10 at 20 bytes a second, 40 bytes over 2
    // s rather than over 5.
    EXPECT_DOUBLE_EQ(curve.bitrateAt(8, 5), 40 * 8 / 2.0);
    // With no window left the average of the whole file is used, 1000 * 8 / 10; the linear curve
    // raises it by its margin of 1.3.
    EXPECT_DOUBLE_EQ(curve.bitrateAt(10, 5), 800);
    EXPECT_DOUBLE_EQ(curve.bitrateAt(12, 5), 800);
    EXPECT_DOUBLE_EQ(ByteCurve::linear(1000, 10).bitrateAt(12, 5), 800 * 1.3);
    // A duration of 0 must give 0 and not a division by zero.
    EXPECT_DOUBLE_EQ(ByteCurve::linear(1000, 0).bitrateAt(0, 5), 0);
}

// Takes the sequence by value, since next() uses it up, and stops at the first empty result.
std::vector<CurvePoint> drain(ByteCurve::Checkpoints seq)
{
    std::vector<CurvePoint> out;
    while (auto p = seq.next())
        out.push_back(*p);
    return out;
}

TEST(ByteCurve, Checkpoints)
{
    // 10000 bytes a second with a margin of 1.3: 30 s need 390000. The margin applies to the bytes
    // after the start, so from 50 s the point at 80 is 500000 + 390000. The steps are 30 s, and
    // the last one is cut to the end of the film.
    const ByteCurve linear = ByteCurve::linear(1000000, 100);
    EXPECT_EQ(drain(linear.checkpoints(0)),
              (std::vector<CurvePoint>{{30, 390000}, {60, 780000}, {90, 1170000}, {100, 1300000}}));
    EXPECT_EQ(drain(linear.checkpoints(50)),
              (std::vector<CurvePoint>{{80, 890000}, {100, 1150000}}));
    const ByteCurve indexed = ByteCurve::fromIndex({{5, 600}, {20, 900}}, 1000, 30);
    // An indexed curve gives its own points after the start time, without a margin; the point at 5
    // itself is left out.
    EXPECT_EQ(drain(indexed.checkpoints(5)), (std::vector<CurvePoint>{{20, 900}, {30, 1000}}));
}

} // namespace
