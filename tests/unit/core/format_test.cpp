/*
 * Checks the text formatters by tables: a row pairs an input with the exact text, and a loop
 * compares them and names the input on a mismatch. Results that depend on the device's zone run
 * under a ScopedTz, which has to exist before local times are built. The calls that take no "now"
 * read the scheduler's wall clock, so those checks install a ScopedVirtualScheduler and move it by
 * hand.
 */
#include "core/format.h"
#include "core/scheduler.h"
#include "support/qt_text.h"
#include "support/scoped_tz.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

using namespace ombla;
using namespace std::chrono;

namespace {

using ombla::test::s;

using ScopedTz = ombla::test::ScopedTz;

// Builds the time in whatever zone is in force at the call, so a test that cares about the zone
// creates its ScopedTz first. A date given alone means noon.
QDateTime local(int y, int mo, int d, int h = 12, int mi = 0, int sec = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, sec), Qt::LocalTime);
}

TEST(Format, ClockAndSeconds)
{
    // Parts of a second are cut toward zero, so 1999 ms and -1999 ms both show one second. Hours
    // appear from 60 minutes on. The last row is the lowest 64-bit value, whose positive
    // counterpart does not fit in the same type: 9223372036854775 whole seconds are 2562047788015
    // hours, 12 minutes and 55 seconds.
    const struct
    {
        milliseconds in;
        const char* out;
    } clocks[] = {
        {seconds(5), "0:05"},
        {seconds(65), "1:05"},
        {seconds(3725), "1:02:05"},
        {seconds(-65), "-1:05"},
        {hours(10), "10:00:00"},
        {minutes(59) + seconds(59), "59:59"},
        {minutes(60), "1:00:00"},
        {milliseconds(1999), "0:01"},
        {milliseconds(-1999), "-0:01"},
        {milliseconds(std::numeric_limits<qint64>::min()), "-2562047788015:12:55"},
    };
    for (const auto& c : clocks)
        EXPECT_EQ(s(formatClock(c.in)), c.out) << c.in.count() << " ms";

    // Positions are rounded to milliseconds and then cut to seconds: 59.9 s is 59900 ms and stays
    // at 0:59. NaN and infinity have no millisecond value and read as zero.
    const struct
    {
        double in;
        const char* out;
    } positions[] = {
        {59.9996, "1:00"}, // rounds to 60000 ms first
        {59.9, "0:59"},         {-65.0, "-1:05"},
        {-59.9996, "-1:00"},    {-0.0004, "0:00"}, // rounds to 0 ms, which is not negative
        {std::nan(""), "0:00"}, {std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto& p : positions)
        EXPECT_EQ(s(formatSeconds(p.in)), p.out) << p.in;
}

TEST(Format, RuntimeEtaRating)
{
    // Absent, zero and negative runtimes all give an empty text. Whole hours leave out the
    // minutes, so 120 is "2h" while 112 is "1h 52m".
    const struct
    {
        std::optional<int> in;
        const char* out;
    } runtimes[] = {{std::nullopt, ""}, {0, ""},     {-5, ""},
                    {45, "45m"},        {120, "2h"}, {112, "1h 52m"}};
    for (const auto& r : runtimes)
        EXPECT_EQ(s(formatRuntime(r.in)), r.out) << r.in.value_or(-999);

    // Times below 60 s, negative ones included, are caught before any rounding. From there the
    // nearest minute counts, with halves going up: 89 s is 1.48 minutes and gives 1, 90 s is 1.5
    // and gives 2, and 5430 s is 90.5, so 91 minutes or 1 h 31 min. From 48 hours on only days are
    // shown, so 59 hours, 2.46 days, read as 2.
    const struct
    {
        std::optional<qint64> in;
        const char* out;
    } etas[] = {
        {std::nullopt, ""},
        {-3, "less than a minute left"},
        {59, "less than a minute left"},
        {60, "1 min left"},
        {89, "1 min left"},
        {90, "2 min left"},
        {3569, "59 min left"},
        {3570, "1 h left"}, // 59.5 min rounds up to an hour
        {3600, "1 h left"},
        {5430, "1 h 31 min left"},
        {47 * 3600 + 59 * 60, "47 h 59 min left"},
        {48 * 3600, "2 days left"},
        {59 * 3600, "2 days left"},
        {60 * 3600, "3 days left"}, // 2.5 days round up
    };
    for (const auto& e : etas)
        EXPECT_EQ(s(formatEta(e.in)), e.out) << e.in.value_or(-999);

    // Zero is a real rating and prints as "0.0"; just a missing one is empty. The tie at 7.25 goes
    // up to 7.3.
    const struct
    {
        std::optional<double> in;
        const char* out;
    } ratings[] = {{std::nullopt, ""}, {8, "8.0"}, {7.94, "7.9"}, {7.25, "7.3"}, {0, "0.0"}};
    for (const auto& r : ratings)
        EXPECT_EQ(s(formatRating(r.in)), r.out) << r.in.value_or(-999);
}

TEST(Format, BytesAndSpeed)
{
    // The labels say KB and GB, but the units are powers of 1024.
    constexpr double KiB = 1024, GiB = KiB * KiB * KiB, TiB = GiB * KiB;
    // The unit changes at 1000 while the division is by 1024, so 1000 bytes are 0.98 of a unit and
    // print as "1.0 KB". One decimal is shown below 100 (102297 / 1024 = 99.9) and none from 100
    // on. TB is the last unit, which is why 2048 TB is not carried further.
    const struct
    {
        double in;
        const char* out;
    } sizes[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1.0 KB"}, // from 1000 of a unit on, the next unit
        {1023, "1.0 KB"},
        {1280, "1.3 KB"}, // an exact tie rounds up, not to even
        {1536, "1.5 KB"},
        {102'297, "99.9 KB"},
        {102'400, "100 KB"},
        {GiB, "1.0 GB"},
        {1.5 * GiB, "1.5 GB"},
        {2048 * TiB, "2048 TB"},
    };
    for (const auto& c : sizes)
        EXPECT_EQ(s(formatBytes(c.in)), c.out) << c.in;

    // Unlike a size, where zero is "0 B", a speed of zero gives no text, and neither does one that
    // is negative or not finite.
    const struct
    {
        double in;
        const char* out;
    } speeds[] = {
        {0, ""},
        {-1, ""},
        {std::nan(""), ""},
        {std::numeric_limits<double>::infinity(), ""},
        {512, "512 B/s"},
        {1536, "1.5 KB/s"},
    };
    for (const auto& c : speeds)
        EXPECT_EQ(s(formatSpeed(c.in)), c.out) << c.in;
}

TEST(Format, TimeOfDayAndBadgeInTheTimesOwnZone)
{
    // The device zone differs from the zones of the last two rows. A conversion to it would turn
    // 23:00 UTC into 7:30 PM and fail both of them.
    ScopedTz tz("America/St_Johns");
    const struct
    {
        QDateTime in;
        const char* time;
        const char* badge;
    } cases[] = {
        {local(2026, 3, 3, 19, 5), "7:05 PM", "MAR 3"},
        {local(2026, 12, 14, 0, 0), "12:00 AM", "DEC 14"},
        {local(2026, 12, 14, 12, 30), "12:30 PM", "DEC 14"},
        // 2025-12-31T23:00Z is already 4:45 on New Year's Day in Kathmandu.
        {QDateTime(QDate(2025, 12, 31), QTime(23, 0), Qt::UTC)
             .toTimeZone(QTimeZone("Asia/Kathmandu")),
         "4:45 AM", "JAN 1"},
        {QDateTime(QDate(2025, 12, 31), QTime(23, 0), Qt::UTC), "11:00 PM", "DEC 31"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s(formatTimeOfDay(c.in)), c.time) << s(c.in.toString(Qt::ISODate));
        EXPECT_EQ(s(formatDateBadge(c.in)), c.badge) << s(c.in.toString(Qt::ISODate));
    }
}

TEST(Format, LongDateLeavesOutTheWeekdayWhereverTheLocalePutsIt)
{
    ScopedTz tz("Asia/Kathmandu");
    // 18:30Z is already the next day in Kathmandu.
    const QDateTime at(QDate(2026, 12, 14), QTime(18, 30), Qt::UTC);
    // The instant is first moved to the device's zone, unlike the badge's: 18:30Z plus 5:45 is
    // 0:15 on the 15th. Order and punctuation then follow the locale.
    const struct
    {
        QLocale locale;
        const char* out;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "December 15, 2026"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "15 December 2026"},
        {QLocale(QLocale::German, QLocale::Germany), "15. Dezember 2026"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "2026年12月15日"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(longDate(at, c.locale)), c.out) << s(c.locale.name());
    // An invalid date gives an empty text instead of a made-up day.
    EXPECT_EQ(s(longDate(QDateTime())), "");
}

TEST(Format, DayHeadingComparesCalendarDays)
{
    ScopedTz tz("Asia/Kathmandu");
    // A minute before midnight, elapsed time and calendar days disagree: midnight of the same day
    // lies almost 24 hours back and is still "Today". The year is added when it differs from this
    // one's, even for a date only two months back.
    const QDateTime now = local(2026, 3, 1, 23, 59);
    const struct
    {
        QDateTime date;
        const char* out;
    } cases[] = {
        {local(2026, 3, 1, 0, 0), "Today"},
        {local(2026, 3, 2, 0, 1), "Tomorrow"}, // two minutes ahead, but the next day
        {local(2026, 2, 28, 23, 59), "Yesterday"},
        {local(2026, 3, 3), "Tuesday, Mar 3"},
        {local(2026, 2, 27), "Friday, Feb 27"},
        {local(2027, 3, 3), "Wednesday, Mar 3, 2027"},
        {local(2025, 12, 31), "Wednesday, Dec 31, 2025"},
        // The date's own day counts as it stands: 23:00 UTC on Mar 1 is
        // Mar 2 in Kathmandu, but it reads as Mar 1.
        {QDateTime(QDate(2026, 3, 1), QTime(23, 0), Qt::UTC), "Today"},
        {QDateTime(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(formatDayHeading(c.date, now)), c.out) << s(c.date.toString(Qt::ISODate));

    // Now is taken on the device's calendar: 20:00 UTC on Mar 1 is already
    // Mar 2 at 1:45 in Kathmandu.
    const QDateTime utcNow(QDate(2026, 3, 1), QTime(20, 0), Qt::UTC);
    EXPECT_EQ(s(formatDayHeading(local(2026, 3, 2), utcNow)), "Today");

    // Without a now, the scheduler's wall clock is the device clock.
    ScopedVirtualScheduler clock(utcNow.toMSecsSinceEpoch());
    // The clock stands at 1:45 on Mar 2 in Kathmandu, so Mar 3 is a day ahead; in UTC it would be
    // two days ahead.
    EXPECT_EQ(s(formatDayHeading(local(2026, 3, 3))), "Tomorrow");
    // A full day moves the clock to 1:45 on Mar 3, and the same date must now read as today.
    clock->advance(24 * 3'600'000);
    EXPECT_EQ(s(formatDayHeading(local(2026, 3, 3))), "Today");
}

TEST(Format, Countdown)
{
    const QDateTime now(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    // Whole seconds count first: 999 ms is 0 s and already out. From 1 s up to a minute the text
    // is held at 1 min, and above that minutes are cut, so 59:59 gives 59. Hours leave out zero
    // minutes, but a single day keeps its hours even at 0. From 48 hours on only days remain.
    const struct
    {
        milliseconds ahead;
        const char* out;
    } cases[] = {
        {seconds(-10), "Out now"},
        {milliseconds(999), "Out now"},
        {seconds(1), "in 1 min"},
        {seconds(30), "in 1 min"},
        {minutes(59) + seconds(59), "in 59 min"},
        {hours(1), "in 1 h"},
        {hours(2), "in 2 h"},
        {hours(2) + minutes(5), "in 2 h 5m"},
        {hours(23) + minutes(59) + seconds(59), "in 23 h 59m"},
        {hours(24), "in 1 day 0 h"},
        {hours(24) + minutes(30), "in 1 day 0 h"},
        {hours(30), "in 1 day 6 h"},
        {hours(48), "in 2 days"},
        {hours(49), "in 2 days"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(formatCountdown(now.addMSecs(c.ahead.count()), now)), c.out) << c.ahead.count();

    EXPECT_EQ(s(formatCountdown(QDateTime(), now)), "") << "an unknown time is not out now";

    ScopedVirtualScheduler clock(now.toMSecsSinceEpoch());
    const QDateTime at = now.addSecs(2 * 3600 + 5 * 60);
    EXPECT_EQ(s(formatCountdown(at)), "in 2 h 5m");
    // Leaves exactly 1000 ms of the 7500000, the last moment that still reads as a minute. The
    // next single millisecond brings it to 999 and flips the text.
    clock->advance(2 * 3'600'000 + 5 * 60'000 - 1'000);
    EXPECT_EQ(s(formatCountdown(at)), "in 1 min");
    clock->advance(1);
    EXPECT_EQ(s(formatCountdown(at)), "Out now");
}

TEST(Format, LanguageCodes)
{
    // The two functions part ways here: an empty code stays empty when normalized but is named
    // "Unknown" like a missing one. A code without a name is shown in upper case, and a region is
    // not split off, so "pt-BR" does not become Portuguese.
    const struct
    {
        std::optional<QString> in;
        const char* normalized;
        const char* name;
    } cases[] = {
        {std::nullopt, "und", "Unknown"},
        {QString(""), "", "Unknown"},
        {QString("und"), "und", "Unknown"},
        {QString("UND"), "und", "UND"}, // only the exact lower-case "und" is unknown
        {QString("ENG"), "en", "English"},
        {QString("Fra"), "fr", "French"},
        {QString("pt-BR"), "pt-br", "PT-BR"},
        {QString("hin"), "hin", "Hindi"}, // named, but has no two-letter rule
        {QString("xx"), "xx", "XX"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s(normalizeLang(c.in)), c.normalized) << s(c.in.value_or("<none>"));
        EXPECT_EQ(s(languageName(c.in)), c.name) << s(c.in.value_or("<none>"));
    }

    // Several codes may share one name, as "fre" and "fra" do. They are looked up in upper case,
    // so the loop also checks that case does not matter.
    const std::vector<std::pair<const char*, std::vector<const char*>>> names{
        {"English", {"en", "eng"}},       {"Thai", {"th", "tha"}},
        {"Spanish", {"es", "spa"}},       {"French", {"fr", "fre", "fra"}},
        {"German", {"de", "ger", "deu"}}, {"Italian", {"it", "ita"}},
        {"Portuguese", {"pt", "por"}},    {"Japanese", {"ja", "jpn"}},
        {"Korean", {"ko", "kor"}},        {"Chinese", {"zh", "chi", "zho"}},
        {"Russian", {"ru", "rus"}},       {"Hindi", {"hi", "hin"}},
        {"Arabic", {"ar", "ara"}},        {"Dutch", {"nl", "dut", "nld"}},
        {"Swedish", {"sv", "swe"}},       {"Norwegian", {"no", "nor", "nb"}},
        {"Danish", {"da", "dan"}},        {"Finnish", {"fi", "fin"}},
        {"Polish", {"pl", "pol"}},        {"Turkish", {"tr", "tur"}},
        {"Vietnamese", {"vi", "vie"}},    {"Indonesian", {"id", "ind"}},
        {"Malay", {"ms", "msa", "may"}},  {"Hebrew", {"he", "heb"}},
        {"Greek", {"el", "gre", "ell"}},  {"Czech", {"cs", "cze", "ces"}},
        {"Hungarian", {"hu", "hun"}},     {"Ukrainian", {"uk", "ukr"}},
        {"Filipino", {"tl", "fil"}},      {"Lao", {"lo", "lao"}},
        {"Khmer", {"km", "khm"}},         {"Burmese", {"my", "bur"}},
    };
    for (const auto& [name, codes] : names)
        for (const char* code : codes)
            EXPECT_EQ(s(languageName(QString(code).toUpper())), name) << code;

    // Three-letter codes that do reduce to two. Having a name is not enough for that: "hin" is
    // named above but stays as it is.
    const std::pair<const char*, const char*> threeToTwo[] = {
        {"eng", "en"}, {"tha", "th"}, {"spa", "es"}, {"fre", "fr"}, {"fra", "fr"},
        {"ger", "de"}, {"deu", "de"}, {"ita", "it"}, {"por", "pt"}, {"jpn", "ja"},
        {"kor", "ko"}, {"chi", "zh"}, {"zho", "zh"}, {"rus", "ru"},
    };
    for (const auto& [three, two] : threeToTwo)
        EXPECT_EQ(s(normalizeLang(QString(three))), two) << three;
}

} // namespace
