#include "core/scheduler.h"
#include "core/time_zones.h"
#include "support/qt_text.h"
#include "support/scoped_tz.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

using namespace ombla;
using namespace std::chrono;

namespace {

using ombla::test::s;

using ScopedTz = ombla::test::ScopedTz;

QDateTime utc(int y, int mo, int d, int h, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

WallTime wall(int y, int mo, int d, int h, int mi = 0, int sec = 0)
{
    return WallTime{QDate(y, mo, d), QTime(h, mi, sec)};
}

std::string text(const std::optional<WallTime>& w)
{
    if (!w)
        return "<none>";
    return s(w->date.toString(Qt::ISODate) + u' ' + w->time.toString(Qt::ISODate));
}

const QDateTime winter = utc(2026, 1, 10, 12);
const QDateTime summer = utc(2026, 7, 10, 12);

TEST(TimeZones, OffsetsAndHowFarAheadUnderAFixedDeviceZone)
{
    const struct
    {
        const char* device;
        const char* zone;
        QDateTime at;
        minutes offset;
        const char* ahead;
    } cases[] = {
        {"Europe/Berlin", "Asia/Kathmandu", winter, 5h + 45min, "4.75 h ahead"},
        {"Europe/Berlin", "Asia/Kathmandu", summer, 5h + 45min, "3.75 h ahead"},
        {"Europe/Berlin", "America/St_Johns", winter, -(3h + 30min), "4.5 h behind"},
        {"Europe/Berlin", "America/St_Johns", summer, -(2h + 30min), "4.5 h behind"},
        {"Asia/Kathmandu", "America/St_Johns", winter, -(3h + 30min), "9.25 h behind"},
        {"America/St_Johns", "Asia/Kathmandu", summer, 5h + 45min, "8.25 h ahead"},
        {"America/St_Johns", "America/St_Johns", winter, -(3h + 30min), "same time"},
        // A name that is only a link of the database still resolves.
        {"UTC", "Asia/Calcutta", winter, 5h + 30min, "5.5 h ahead"},
    };
    for (const auto& c : cases) {
        ScopedTz tz(c.device);
        SCOPED_TRACE(std::string(c.device) + " vs " + c.zone);
        ASSERT_EQ(offsetIn(c.zone, c.at), c.offset);
        const auto ahead = aheadOfMe(c.zone, c.at);
        ASSERT_TRUE(ahead.has_value());
        EXPECT_EQ(s(aheadLabel(*ahead)), c.ahead);
    }

    // Names that are not zones of the database answer nothing, including
    // POSIX rule strings and paths that Qt itself would accept.
    for (const char* bad :
         {"", "Nowhere/Else", "Foo", "EST5", "UTC+05:00", "posix/Europe/Berlin",
          "../zoneinfo/Europe/Berlin", "/usr/share/zoneinfo/Europe/Berlin", "europe/berlin"}) {
        EXPECT_FALSE(offsetIn(bad, winter).has_value()) << bad;
        EXPECT_FALSE(wallTimeIn(bad, winter).has_value()) << bad;
        EXPECT_FALSE(aheadOfMe(bad, winter).has_value()) << bad;
    }
}

TEST(TimeZones, AheadLabelCountsWholeMinutes)
{
    const struct
    {
        milliseconds in;
        const char* out;
    } cases[] = {
        {5h + 45min, "5.75 h ahead"},
        {-30min, "0.5 h behind"},
        {59s, "same time"},
        {-59s, "same time"},
        {3h, "3 h ahead"},
        {10h, "10 h ahead"},
        {-(5h + 30min), "5.5 h behind"},
        {-(1min + 59s), "0.02 h behind"},
        {1min, "0.02 h ahead"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(aheadLabel(c.in)), c.out) << c.in.count() << " ms";
}

TEST(TimeZones, WallTimesAndDualLabels)
{
    ScopedTz tz("America/St_Johns");
    // Saturday 23:30 UTC is 20:00 in St. John's and 5:15 on Sunday in Kathmandu.
    const QDateTime at = utc(2026, 3, 7, 23, 30).addMSecs(45'678);
    EXPECT_EQ(text(myWallTime(at)), "2026-03-07 20:00:45") << "fractions of a second are dropped";
    EXPECT_EQ(text(wallTimeIn("Asia/Kathmandu", at)), "2026-03-08 05:15:45");
    EXPECT_EQ(s(dayClockLabel(myWallTime(at))), "Sat 8:00 PM");

    EXPECT_EQ(s(dualTimeLabel(at, "Asha", "Asia/Kathmandu")),
              "Sat 8:00 PM for you · Sun 5:15 AM for Asha");
    EXPECT_EQ(s(dualTimeLabel(at, "Asha", "")), "Sat 8:00 PM for you");
    EXPECT_EQ(s(dualTimeLabel(at, "Asha", "Nowhere/Else")), "Sat 8:00 PM for you");

    // Back and forth between the device's clock and UTC; seconds are dropped.
    EXPECT_EQ(utcFromWall(wall(2026, 3, 7, 20, 0, 45)), utc(2026, 3, 7, 23, 30));
    EXPECT_EQ(utcFromWall(myWallTime(summer)), summer) << "summer time: -2:30";
}

TEST(TimeZones, WallTimesAroundDaylightSavingChanges)
{
    ScopedTz tz("Europe/Berlin");
    // 2026-03-29: the clock goes from 2:00 CET to 3:00 CEST. A reading in
    // the skipped hour lands just after the change, never invalid.
    const struct
    {
        WallTime in;
        QDateTime out;
    } cases[] = {
        {wall(2026, 3, 29, 1, 59), utc(2026, 3, 29, 0, 59)},
        {wall(2026, 3, 29, 2, 0), utc(2026, 3, 29, 1, 0)},
        {wall(2026, 3, 29, 2, 30), utc(2026, 3, 29, 1, 30)},
        {wall(2026, 3, 29, 3, 0), utc(2026, 3, 29, 1, 0)},
        {wall(2026, 3, 29, 3, 30), utc(2026, 3, 29, 1, 30)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utcFromWall(c.in), c.out) << text(c.in);

    // 2026-10-25: 2:00 to 2:59 happens twice; either reading is a real
    // instant that shows the same wall time again.
    const WallTime twice = wall(2026, 10, 25, 2, 30);
    const QDateTime instant = utcFromWall(twice);
    ASSERT_TRUE(instant.isValid());
    EXPECT_EQ(myWallTime(instant), twice);
}

TEST(TimeZones, LateNightNaming)
{
    ScopedTz tz("Europe/Berlin"); // +1 in January
    const QList<QPair<QString, QString>> asha{{"Asha", "Asia/Kathmandu"}};
    const QList<QPair<QString, QString>> two{{"Ben", "America/St_Johns"},
                                             {"Asha", "Asia/Kathmandu"}};
    const struct
    {
        QDateTime at;
        QList<QPair<QString, QString>> people;
        const char* out;
    } cases[] = {
        // 23:00 for the user names the user although Asha (3:45) sleeps too.
        {utc(2026, 1, 10, 22, 0), asha, "that's 11 PM for you 😴"},
        {utc(2026, 1, 10, 5, 59), asha, "that's 6:59 AM for you 😴"},
        // 22:59 for the user: Ben (18:29) is awake, Asha (3:44) is the one.
        {utc(2026, 1, 10, 21, 59), two, "that's 3:44 AM for Asha 😴"},
        // Kathmandu 23:00 on the hour, the user at 18:15.
        {utc(2026, 1, 10, 17, 15), asha, "that's 11 PM for Asha 😴"},
        // 7:00 in Kathmandu is morning; the user is at 2:15 and asleep.
        {utc(2026, 1, 10, 1, 15), asha, "that's 2:15 AM for you 😴"},
        {utc(2026, 1, 11, 1, 15), {}, "that's 2:15 AM for you 😴"},
        // An unknown zone is passed over.
        {utc(2026, 1, 10, 21, 0),
         {{"Zed", "Nowhere/Else"}, {"Asha", "Asia/Kathmandu"}},
         "that's 2:45 AM for Asha 😴"},
    };
    for (const auto& c : cases) {
        const auto warning = lateNightWarning(c.people, c.at);
        EXPECT_EQ(warning ? s(*warning) : "<none>", c.out) << s(c.at.toString(Qt::ISODate));
    }

    // 7:00 sharp is no longer night, 6:59 still is (the user is at 11:29).
    const QList<QPair<QString, QString>> ben{{"Ben", "America/St_Johns"}};
    EXPECT_EQ(lateNightWarning(ben, utc(2026, 1, 10, 10, 30)), std::nullopt);
    EXPECT_EQ(lateNightWarning(ben, utc(2026, 1, 10, 10, 29)), QString("that's 6:59 AM for Ben 😴"));
    EXPECT_FALSE(probablyAsleep(wall(2026, 1, 10, 7, 0)));
    EXPECT_TRUE(probablyAsleep(wall(2026, 1, 10, 6, 59)));
    EXPECT_FALSE(probablyAsleep(wall(2026, 1, 10, 22, 59)));
}

TEST(TimeZones, DateCountdownTexts)
{
    const struct
    {
        milliseconds in;
        const char* out;
    } cases[] = {
        {26h + 10min, "in 1 d 2 h"},
        {3h, "in 3 h"},
        {45s, "in 45 s"},
        {-5min, "Starting now"},
        {999ms, "Starting now"},
        {1s, "in 1 s"},
        {48h + 59min, "in 2 d"},
        {3h + 10min, "in 3 h 10 min"},
        {4min + 59s, "in 4 min"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(dateCountdown(c.in)), c.out) << c.in.count() << " ms";
}

QString countdownTo(const QDateTime& start)
{
    return dateCountdown(milliseconds(start.toMSecsSinceEpoch() - Scheduler::instance().wallMs()));
}

TEST(TimeZones, CountdownAcrossMidnightAndTheSpringChange)
{
    ScopedTz tz("Europe/Berlin");
    // A date at 3:30 on the night the clocks go forward, watched from 23:50
    // the evening before: 2 h 40 min pass, though the wall clock moves 3 h 40.
    const QDateTime start = utcFromWall(wall(2026, 3, 29, 3, 30));
    ScopedVirtualScheduler clock(utcFromWall(wall(2026, 3, 28, 23, 50)).toMSecsSinceEpoch());
    EXPECT_EQ(s(countdownTo(start)), "in 2 h 40 min");
    clock->advance(20 * 60'000); // midnight
    EXPECT_EQ(s(countdownTo(start)), "in 2 h 20 min");
    EXPECT_EQ(text(myWallTime(QDateTime::fromMSecsSinceEpoch(clock->wallMs(), Qt::UTC))),
              "2026-03-29 00:10:00");
    clock->advance(2 * 3'600'000); // 3:10 CEST, after the change
    EXPECT_EQ(s(countdownTo(start)), "in 20 min");
    clock->advance(20 * 60'000 - 1'000);
    EXPECT_EQ(s(countdownTo(start)), "in 1 s");
    clock->advance(1);
    EXPECT_EQ(s(countdownTo(start)), "Starting now");
}

TEST(TimeZones, AllNamesAreSortedKnownZones)
{
    ensureTimeZones();
    const QStringList names = allTimeZoneNames();
    ASSERT_GT(names.size(), 400);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "no name twice";
    for (const char* expected : {"Asia/Kathmandu", "America/St_Johns", "Europe/Berlin", "UTC"})
        EXPECT_TRUE(names.contains(expected)) << expected;
    for (const QString& name : names) {
        ASSERT_FALSE(name.contains(u':') || name.startsWith("posix/") || name.startsWith("right/"))
            << s(name);
        ASSERT_TRUE(offsetIn(name, winter).has_value()) << s(name);
    }
}

// A stand-in for /etc/localtime in a temporary folder.
class LocaltimeLink
{
public:
    QString path() const { return m_dir.filePath("localtime"); }
    void linkTo(const QString& target) const { ASSERT_TRUE(QFile::link(target, path())); }
    QString fakeZoneFile(const QString& name) const
    {
        const QString file = m_dir.filePath("zoneinfo/" + name);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return file;
    }

private:
    QTemporaryDir m_dir;
};

TEST(TimeZones, GuessLocalTimeZoneFollowsTheLinkThenTheDeviceClock)
{
    ScopedVirtualScheduler clock(winter.toMSecsSinceEpoch());
    {
        // The link wins over the device's zone.
        ScopedTz tz("UTC");
        LocaltimeLink link;
        link.linkTo("/usr/share/zoneinfo/Asia/Kathmandu");
        EXPECT_EQ(guessLocalTimeZone(link.path()), QString("Asia/Kathmandu"));
    }
    {
        // Links are followed to the end: Asia/Calcutta is itself a link.
        ScopedTz tz("UTC");
        LocaltimeLink link;
        link.linkTo("/usr/share/zoneinfo/Asia/Calcutta");
        const auto guess = guessLocalTimeZone(link.path());
        ASSERT_TRUE(guess.has_value());
        EXPECT_EQ(offsetIn(*guess, winter), 5h + 30min) << s(*guess);
    }
    {
        // A link to a name the database does not know: offset and
        // abbreviation of the device decide.
        ScopedTz tz("America/St_Johns");
        LocaltimeLink link;
        link.linkTo(link.fakeZoneFile("Bogus/Zone"));
        EXPECT_EQ(guessLocalTimeZone(link.path()), QString("America/St_Johns"));
        clock->setWallMs(summer.toMSecsSinceEpoch()); // NDT, -2:30
        EXPECT_EQ(guessLocalTimeZone(link.path()), QString("America/St_Johns"));
        clock->setWallMs(winter.toMSecsSinceEpoch());
    }
    {
        // A dangling link, and no link at all (as on Windows).
        ScopedTz tz("Asia/Kathmandu");
        LocaltimeLink link;
        link.linkTo(link.path() + ".gone");
        EXPECT_EQ(guessLocalTimeZone(link.path()), QString("Asia/Kathmandu"));
        EXPECT_EQ(guessLocalTimeZone("/nonexistent/localtime"), QString("Asia/Kathmandu"));
    }
    {
        // Only Etc/ and slash-less names share UTC's offset and abbreviation,
        // and those are never answered.
        ScopedTz tz("UTC");
        EXPECT_EQ(guessLocalTimeZone("/nonexistent/localtime"), std::nullopt);
    }
}

} // namespace
