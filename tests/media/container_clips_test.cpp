// The container index readers on files ffmpeg wrote: where the index lies,
// and that its points land on the clusters and samples they name.
#include "media_support.h"
#include "streaming/container_index.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Gives an empty array when the clip can't be opened; the size checks in the tests turn that into
// a failure.
QByteArray readClip(const QString& name)
{
    QFile f(test::clip(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// One clip and what the locator should find in it: the container, and whether the index lies
// behind the media or in front of it.
struct Layout
{
    const char* name;
    ContainerKind kind;
    bool indexAtEnd;
};

class ContainerClips : public ::testing::TestWithParam<Layout>
{
};

TEST_P(ContainerClips, IndexLocatedAndRead)
{
    const Layout layout = GetParam();
    const QByteArray file = readClip(QString::fromLatin1(layout.name));
    ASSERT_GT(file.size(), 100000) << layout.name;
    const qint64 size = file.size();
    // The locator sees at most the first 2 MiB, along with the full size, so for an index further
    // back it has to work out the range without seeing those bytes. The min is there because
    // first() may not be asked for more than the array holds.
    const IndexLocation loc =
        locateIndex(QByteArrayView(file).first(std::min<qint64>(size, 2097152)), size);
    ASSERT_EQ(loc.kind, layout.kind);
    ASSERT_EQ(loc.ranges.size(), 1u);
    // The range is half open: end is one past the last byte, so it may equal size, and the length
    // is end - start.
    const auto [start, end] = loc.ranges[0];
    ASSERT_LT(start, end);
    ASSERT_LE(end, size);
    if (layout.indexAtEnd)
        EXPECT_GT(start, size / 2);
    else
        EXPECT_LT(start, 16384);
    const QByteArrayView index = QByteArrayView(file).sliced(start, end - start);

    std::vector<CurvePoint> points;
    double durationS = 0;
    if (layout.kind == ContainerKind::mp4) {
        const auto mp4 = parseMp4Curve(index);
        ASSERT_TRUE(mp4);
        durationS = mp4->durationS;
        points = mp4->points;
        // The base is the first sample, right after the mdat header.
        EXPECT_EQ(file.mid(points.front().offset - 4, 4), "mdat");
        // With the index in front, the media follows it, so the first sample can't start before
        // the index ends.
        if (!layout.indexAtEnd)
            EXPECT_GE(points.front().offset, end);
    } else {
        ASSERT_TRUE(loc.segmentStart);
        ASSERT_TRUE(loc.durationS);
        durationS = *loc.durationS;
        // Matroska cues count positions from the start of the segment's data and times in units of
        // the timecode scale, so both are passed in. The points come back as offsets into the
        // whole file, as the Cluster check below uses them.
        const auto cues = parseCues(index, *loc.segmentStart, loc.timecodeScale);
        ASSERT_TRUE(cues);
        // This end counts from the start of the index slice, not of the file, hence the comparison
        // with index.size().
        EXPECT_LE(cues->end, index.size());
        points = cues->points;
        // A keyframe a second: one cue a second, each at a Cluster.
        EXPECT_GE(points.size(), 10u);
        for (const CurvePoint& p : points)
            EXPECT_EQ(file.mid(p.offset, 4).toHex(), "1f43b675") << p.seconds;
    }
    EXPECT_NEAR(durationS, 10, 0.1);
    // Both times and offsets have to rise strictly: two points at the same time or the same byte
    // fail here.
    for (std::size_t i = 1; i < points.size(); ++i) {
        EXPECT_GT(points[i].seconds, points[i - 1].seconds);
        EXPECT_GT(points[i].offset, points[i - 1].offset);
    }
    EXPECT_LT(points.back().offset, size);

    const ByteCurve curve = ByteCurve::fromIndex(points, size, durationS);
    EXPECT_TRUE(curve.indexed());
    // Second 5 of 10 should lie near the middle of the file: anywhere from 35 to 65 percent of its
    // bytes passes, as the bitrate needn't be even.
    EXPECT_NEAR(double(curve.byteAt(5)) / double(size), 0.5, 0.15);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ContainerClips,
                         ::testing::Values(Layout{"index_fast.mp4", ContainerKind::mp4, false},
                                           Layout{"index_end.mp4", ContainerKind::mp4, true},
                                           Layout{"cues_front.mkv", ContainerKind::mkv, false},
                                           Layout{"cues_end.mkv", ContainerKind::mkv, true}),
                         [](const auto& info) {
                             // gtest takes only letters, digits and underscores in a test's name,
                             // so index_fast.mp4 becomes index_fast_mp4.
                             QString n = QString::fromLatin1(info.param.name);
                             return n.replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
                         });

TEST(ContainerClipsSteady, CurveFollowsTheKnownBitrate)
{
    const QByteArray file = readClip(QStringLiteral("steady60.mkv"));
    ASSERT_GT(file.size(), 1000000);
    const qint64 size = file.size();
    const IndexLocation loc = locateIndex(QByteArrayView(file).first(2097152), size);
    ASSERT_EQ(loc.kind, ContainerKind::mkv);
    ASSERT_TRUE(loc.segmentStart && loc.durationS);
    EXPECT_NEAR(*loc.durationS, 60, 0.1);
    // at() throws when no range was found, which fails the test where an index of [0] would read
    // past the end.
    const auto [start, end] = loc.ranges.at(0);
    const auto cues = parseCues(QByteArrayView(file).sliced(start, end - start), *loc.segmentStart,
                                loc.timecodeScale);
    ASSERT_TRUE(cues);
    const ByteCurve curve = ByteCurve::fromIndex(cues->points, size, *loc.durationS);
    // 536 kbit/s of video and 64 of sound, within what constant-rate
    // coding and the container add.
    for (double t : {5.0, 20.0, 40.0})
        EXPECT_NEAR(curve.bitrateAt(t, 10), 600000, 60000) << t;
    // At a steady bitrate half the time is half the bytes, so second 30 of 60 has to fall within 5
    // percent of the file's size around its middle.
    EXPECT_NEAR(double(curve.byteAt(30)), double(size) / 2, double(size) * 0.05);
    // The linear estimate asks for 30 % more than the file's average.
    const ByteCurve linear = ByteCurve::linear(size, *loc.durationS);
    // Size times 8 over the duration is the average in bits per second; an average of 600,000
    // would give 780,000 here.
    EXPECT_NEAR(linear.bitrateAt(10, 10), double(size) * 8 / *loc.durationS * 1.3, 1);
}

} // namespace
