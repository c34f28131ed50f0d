// The trip meter's rules: segments that never overflow the bar, the line
// of what is left, trip dates across a new year, the packing end and the
// share typed in GB.
#include "core/format.h"
#include "travel/trip_meter_rules.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

TEST(TripMeterRules, SegmentsStayInsideTheBar)
{
    struct Case
    {
        const char* name;
        QList<qint64> bytes;
        qint64 capacity;
        QList<double> widths;
    };
    // Widths are parts of the 100.0 passed below, so 250 of 1000 bytes gives 25. In the second
    // case 800 bytes take 80 and leave 20, so the 500 bytes get 20 instead of 50 and the last
    // share gets 0. With capacity 0 the base is 1, so the first 3 bytes already fill all 100.
    const Case cases[] = {
        {"shares of a 1000-byte box", {250, 500}, 1000, {25, 50}},
        {"used above capacity: later shares get no room", {800, 500, 100}, 1000, {80, 20, 0}},
        {"capacity 0: base 1, any bytes fill the bar", {3, 4}, 0, {100, 0}},
        {"a negative share draws nothing", {-5, 100}, 1000, {0, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are compared exactly, with no tolerance, so the cases use widths that come out
        // as whole numbers.
        EXPECT_EQ(meterSegmentWidths(c.bytes, c.capacity, 100.0), c.widths);
    }
}

TEST(TripMeterRules, LeftLine)
{
    // A binary GB, unlike the decimal one that the typed quota further down is read in.
    const qint64 gb = 1024LL * 1024 * 1024;
    auto size = [](qint64 b) { return formatBytes(double(b)); };
    EXPECT_EQ(meterLeftLine(0, 2 * gb), "0 B left");
    EXPECT_EQ(meterLeftLine(10 * gb, 0), size(10 * gb) + " left") << "no average, no estimate";
    EXPECT_EQ(meterLeftLine(gb, 2 * gb), size(gb) + " left") << "less than one film";
    // Only whole films count: 3 over 2 gives 1 with the singular "movie", and 9 over 2 gives 4,
    // not 5.
    EXPECT_EQ(meterLeftLine(3 * gb, 2 * gb),
              size(3 * gb) + " left, about 1 more movie at your library's average size");
    EXPECT_EQ(meterLeftLine(9 * gb, 2 * gb),
              size(9 * gb) + " left, about 4 more movies at your library's average size");
}

TEST(TripMeterRules, ShareColoursWrapAfterSeven)
{
    EXPECT_EQ(tripShareColour(0), QColor::fromRgba(0xFFFF5A36));
    EXPECT_EQ(tripShareColour(6), QColor::fromRgba(0xFFFF9F7A));
    EXPECT_EQ(tripShareColour(7), tripShareColour(0)) << "the eighth traveller";
}

TEST(TripMeterRules, TripDates)
{
    // The year is printed when the two dates lie in different years. A same-day trip has no nights
    // part at all.
    EXPECT_EQ(tripDates(QDate(2026, 12, 30), QDate(2027, 1, 2)),
              "Dec 30, 2026 to Jan 2, 2027 · 3 nights");
    EXPECT_EQ(tripDates(QDate(2026, 7, 4), QDate(2026, 7, 5)), "Jul 4 to Jul 5 · 1 night");
    EXPECT_EQ(tripDates(QDate(2026, 7, 4), QDate(2026, 7, 4)), "Jul 4 to Jul 4");
}

TEST(TripMeterRules, DoneAround)
{
    const QDateTime now(QDate(2026, 6, 10), QTime(14, 0)); // local time, far from any clock change
    EXPECT_EQ(doneAround(std::nullopt, now), std::nullopt);
    EXPECT_EQ(doneAround(0, now), std::nullopt);
    EXPECT_EQ(doneAround(-30, now), std::nullopt);
    const QLocale l;
    // 3900 s is 65 minutes, so 14:00 becomes 15:05 on the same day. Twelve hours lead to 2:00
    // tomorrow, which needs the weekday as well.
    EXPECT_EQ(doneAround(3900, now),
              QStringLiteral("done around %1").arg(l.toString(QTime(15, 5), "h:mm AP")));
    EXPECT_EQ(doneAround(12 * 3600, now),
              QStringLiteral("done %1 around %2")
                  .arg(l.toString(QDate(2026, 6, 11), "ddd"), l.toString(QTime(2, 0), "h:mm AP")));
}

TEST(TripMeterRules, QuotaTypedInGigabytes)
{
    EXPECT_EQ(quotaBytesFromText(""), std::nullopt) << "back to the even split";
    EXPECT_EQ(quotaBytesFromText("lots"), std::nullopt);
    EXPECT_EQ(quotaBytesFromText(" 1.5 "), 1'500'000'000);
    // 0.0000000005 GB is half a byte at 1'000'000'000 bytes per GB.
    EXPECT_EQ(quotaBytesFromText("0.0000000005"), 1) << "a half rounds away from zero";
    EXPECT_EQ(quotaBytesFromText("-0.0000000005"), -1);
}

} // namespace
} // namespace ombla
