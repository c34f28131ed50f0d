#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>

#include <chrono>
#include <optional>

// Wall clocks of named IANA zones beside the device's own, and the short
// texts the people, couples, movie-date and together features build from
// them. Zone names come from other people's profiles, so a name that is
// empty, malformed or unknown answers nothing instead of failing.
//
// "The device's local time" is the C library's local time (the TZ variable,
// else the system setting), read afresh at every call, so a test may set TZ
// and call tzset() to fix it.
namespace ombla {

// The part of the day on a person's clock; the people features' clock
// cards assign it.
enum class DayPhase { dawn, day, dusk, night };

// What a zone's clock shows at some instant: a date and a time to the whole
// second, with no zone attached. It is not an instant; utcFromWall reads it
// on the device's clock.
struct WallTime
{
    QDate date;
    QTime time;

    int hour() const { return time.hour(); }
    int minute() const { return time.minute(); }
    bool operator==(const WallTime&) const = default;
};

// Loads the zone database once; later calls do nothing. Every function
// below calls it, so callers need not.
void ensureTimeZones();

// The zone's offset from UTC at the instant; nothing when the name is
// empty or not a zone of the database.
std::optional<std::chrono::seconds> offsetIn(const QString& zone, const QDateTime& instant);
// The zone's wall time at the instant; nothing when the name is empty or
// not a zone of the database.
std::optional<WallTime> wallTimeIn(const QString& zone, const QDateTime& instant);
// The device's wall time at the instant.
WallTime myWallTime(const QDateTime& instant);
// The UTC instant at which the device's clock shows the wall time's date,
// hour and minute (its seconds are dropped). A time that the device's clock
// skips at a daylight-saving change is read with the offset from before the
// change, so it lands just after the change.
QDateTime utcFromWall(const WallTime& wall);
// The zone's offset minus the device's offset at the instant; nothing when
// the zone is unknown.
std::optional<std::chrono::seconds> aheadOfMe(const QString& zone, const QDateTime& instant);
// "same time", or "5.75 h ahead" / "0.5 h behind" from a difference of
// offsets (whole minutes count).
QString aheadLabel(std::chrono::milliseconds difference);
// "Sat 8:00 PM".
QString dayClockLabel(const WallTime& wall);
// The wall time's hour and minute as "8:05 PM", the app's time-of-day form.
QString formatTimeOfDay(const WallTime& wall);
// "Sat 8:00 PM for you", followed by " · Sun 4:00 AM for <name>" when the
// person's zone is known.
QString dualTimeLabel(const QDateTime& instant, const QString& name, const QString& zone);
// True from 23:00 to 6:59.
bool probablyAsleep(const WallTime& wall);
// "that's 11 PM for you 😴" when the instant falls in the user's night, else
// "that's 2 AM for <name> 😴" for the first person (name, zone) in whose
// night it falls; nothing otherwise.
std::optional<QString> lateNightWarning(const QList<QPair<QString, QString>>& people,
                                        const QDateTime& instant);
// "Starting now", "in 2 d 5 h", "in 3 h", "in 3 h 10 min", "in 4 min",
// "in 45 s".
QString dateCountdown(std::chrono::milliseconds untilStart);
// Every zone name of the database, sorted.
QStringList allTimeZoneNames();
// The device's zone name: the target of "/etc/localtime" after
// "zoneinfo/", else the first zone of the database whose offset and
// abbreviation now match the device's; nothing when neither works.
std::optional<QString> guessLocalTimeZone();
// The same with another local-time link, for tests and other layouts.
std::optional<QString> guessLocalTimeZone(const QString& localtimeLink);

} // namespace ombla
