// The pieces of the chunked transfer that need no peer: the chunk bitmap,
// the back-off, the Content-Range reader and the full-disk codes.

#include "downloads/chunk_bitmap.h"
#include "downloads/chunked_transfer.h"
#include "downloads/download_failures.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace ombla::test {
namespace {

constexpr qint64 MiB = 1 << 20;

TEST(ChunkBitmap, GeometryOfOrdinaryAndProgressiveFiles)
{
    struct Case
    {
        // The count is rounded up: 40 MiB in chunks of 16 MiB makes 3, the last with 8 MiB left.
        // One byte over a full chunk adds a chunk of length 1, and an empty file has none.
        qint64 size, chunk, count, lastLength;
    } cases[] = {
        {40 * MiB, 16 * MiB, 3, 8 * MiB},
        {4 * MiB, 4 * MiB, 1, 4 * MiB},
        {16 * MiB + 1, 16 * MiB, 2, 1},
        {0, 16 * MiB, 0, 0},
    };
    for (const Case& c : cases) {
        const ChunkBitmap b(c.size, c.chunk);
        EXPECT_EQ(b.count, c.count) << c.size;
        // Eight chunks share a byte, rounded up, so 3 chunks need (3 + 7) / 8 = 1 byte.
        EXPECT_EQ(b.bits.size(), (c.count + 7) / 8) << c.size;
        // An empty file has no last chunk, and count - 1 would be -1.
        if (c.count > 0) {
            EXPECT_EQ(b.chunkLength(c.count - 1), c.lastLength) << c.size;
        }
    }
}

TEST(ChunkBitmap, EncodesDecodesAndCountsBytes)
{
    ChunkBitmap b(10 * 100 - 40, 100); // 10 chunks, the last one 60 bytes
    for (qint64 i : {0, 1, 2, 9, 9})
        b.set(i);
    EXPECT_EQ(b.doneCount, 4) << "a chunk counts once";
    // Chunk i is bit i % 8 of byte i / 8, lowest bit first. Chunks 0, 1 and 2 give 1 + 2 + 4 = 7,
    // and chunk 9 is bit 1 of the second byte, which is 2. The explicit length makes the
    // comparison cover exactly two bytes.
    EXPECT_EQ(b.bits, QByteArray("\x07\x02", 2));
    EXPECT_EQ(b.encode(), QStringLiteral("BwI="));
    // Three full chunks and the short last one: 300 + 60. The contiguous count below stops at the
    // first gap, chunk 3, and so leaves chunk 9 out.
    EXPECT_EQ(b.doneBytes(), 360);
    EXPECT_EQ(b.contiguousBytes(), 300);

    const ChunkBitmap d = ChunkBitmap::decode(960, 100, QStringLiteral("BwI="));
    EXPECT_EQ(d.doneCount, 4);
    EXPECT_TRUE(d.isDone(9));
    EXPECT_FALSE(d.isDone(3));
    EXPECT_EQ(ChunkBitmap::decode(960, 100, QString()).doneCount, 0);
    // Bits past the count are ignored; a short text leaves the rest undone.
    EXPECT_EQ(ChunkBitmap::decode(300, 100, QStringLiteral("/w==")).doneCount, 3);
    // 2000 bytes make 20 chunks, but the text holds a single byte, so just the first eight are
    // done.
    EXPECT_EQ(ChunkBitmap::decode(2000, 100, QStringLiteral("/w==")).doneCount, 8);

    ChunkBitmap all(250, 100);
    for (qint64 i = 0; i < 3; ++i)
        all.set(i);
    EXPECT_TRUE(all.complete());
    // The last chunk counts with its real length: 100 + 100 + 50, not 300.
    EXPECT_EQ(all.doneBytes(), 250);
    EXPECT_EQ(all.contiguousBytes(), 250);
}

TEST(DownloadBackoff, EachAttemptWithinItsBoundsAndNeverAboveFiveMinutes)
{
    // The lower bound doubles from half a second up to 128 seconds. Another doubling would put the
    // upper bound past five minutes, so from the tenth attempt on the range stays at 150 to 300
    // seconds.
    const qint64 lows[] = {500,   1000,   2000,   4000,   8000,   16000,  32000,
                           64000, 128000, 150000, 150000, 150000, 150000, 150000};
    for (int n = 0; n < 14; ++n) {
        // The random source can be passed in, so 0.0 and a value just under 1 pin the two ends of
        // the range. The default source further down can be checked against the bounds alone.
        const qint64 low = defaultBackoff(n, []() { return 0.0; }).count();
        const qint64 high = defaultBackoff(n, []() { return 0.9999999999; }).count();
        EXPECT_EQ(low, lows[n]) << n;
        EXPECT_EQ(high, 2 * lows[n]) << n << ": both ends are included";
        const qint64 any = defaultBackoff(n).count();
        EXPECT_GE(any, low);
        EXPECT_LE(any, high);
    }
}

TEST(ContentRange, ReadsTheFirstRangeAndItsTotal)
{
    const auto r = parseContentRange(QStringLiteral("bytes 0-1048575/5242957"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->start, 0);
    EXPECT_EQ(r->end, 1048575);
    EXPECT_EQ(r->total, 5242957);
    // An unknown total, written as a star, still gives a valid range with an empty total. The
    // extra space is accepted as well.
    const auto open = parseContentRange(QStringLiteral("bytes  10-20/*"));
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->total);
    for (const char* bad : {"", "bytes */100", "items 0-1/2", "bytes 1-/2"})
        EXPECT_FALSE(parseContentRange(QString::fromLatin1(bad))) << bad;
}

TEST(DownloadFailures, FullDiskCodesPauseAndOthersRetry)
{
    // Turns the kind of exception into text, so one comparison checks both the type and the
    // message. If nothing were thrown the text would be empty and match no expectation.
    const auto kindOf = [](int code) -> QString {
        try {
            throwDiskError(std::system_error(code, std::generic_category(), "write"));
        } catch (const DiskFullError& e) {
            return QStringLiteral("full: ") + e.reason();
        } catch (const TransientError& e) {
            return QStringLiteral("transient: ") + e.reason();
        }
        return {};
    };
    EXPECT_EQ(kindOf(ENOSPC), "full: " + sentence::kDiskFull);
    EXPECT_EQ(kindOf(EDQUOT), "full: " + sentence::kDiskFull);
    EXPECT_EQ(kindOf(EACCES), "transient: " + sentence::kCantSave);
    EXPECT_EQ(kindOf(ENOENT), "transient: " + sentence::kCantSave);
    // The sizes are powers of two, 11LL << 30 being 11.0 GB, so the message divides by 1024 three
    // times and shows one decimal.
    EXPECT_EQ(
        sentence::notEnoughSpace(QStringLiteral("Up"), 11LL << 30, qint64(10.5 * (1LL << 30))),
        QStringLiteral("Not enough free space. \"Up\" needs 11.0 GB but only 10.5 GB is free. "
                       "Free up some space, then press Retry."));
}

TEST(DownloadCompletion, SecondsAndAverageRate)
{
    const UtcTime end = UtcTime(std::chrono::seconds(1'800'000'000));
    // The rate is in bytes per second: 905'000'000 / 90.5 = 10'000'000.
    const Json f = completionFields(end - std::chrono::milliseconds(90'500), end, 905'000'000, 2);
    EXPECT_EQ(json::dump(f), R"({"seconds":90.5,"avg_bps":10000000,"retries":2})");
    EXPECT_EQ(json::dump(completionFields(std::nullopt, end, 10, 0)),
              R"({"seconds":null,"avg_bps":null,"retries":0})");
    // No time has passed, so the duration is a real 0.0, but there is no rate, as it would mean
    // dividing by zero. Without a start time, as above, both are null.
    EXPECT_EQ(json::dump(completionFields(end, end, 10, 0)),
              R"({"seconds":0.0,"avg_bps":null,"retries":0})");
}

} // namespace
} // namespace ombla::test
