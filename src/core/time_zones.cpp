#include "core/time_zones.h"

#include "core/format.h"
#include "core/scheduler.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <cstdlib>

namespace ombla {

namespace {

using namespace std::chrono;

// Where the tz backend of Qt reads its zone files on Linux. Zone names that
// are only links (Asia/Calcutta, US/Eastern) exist there as files but are
// not in Qt's list, which holds the canonical names only.
constexpr const char* _zoneInfoDir = "/usr/share/zoneinfo";

// The shape of an IANA zone name: segments that start with a capital letter.
// It keeps out Qt's synthetic "UTC+05:00" ids, the "posix/" and "right/"
// copies of the database, and anything path-like.
bool _isZoneName(const QString& name)
{
    static const QRegularExpression shape(
        QStringLiteral("^[A-Z][A-Za-z0-9_+-]*(/[A-Z][A-Za-z0-9_+-]*)*$"));
    return name.size() <= 64 && shape.match(name).hasMatch();
}

bool _isTzFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == "TZif";
}

// The database, built once and never changed after, so lookups need no lock.
// A name is known only when it is listed here: QTimeZone alone would also
// accept POSIX rule strings ("Foo", "ABC3") and relative paths.
struct ZoneDatabase
{
    QStringList names;
    QHash<QString, QTimeZone> zones;

    ZoneDatabase()
    {
        QStringList candidates;
        for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
            candidates << QString::fromLatin1(id);
        const QString root = QString::fromLatin1(_zoneInfoDir);
        QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = path.mid(root.size() + 1);
            if (_isZoneName(name) && _isTzFile(path))
                candidates << name;
        }
        for (const QString& name : std::as_const(candidates)) {
            if (zones.contains(name) || !_isZoneName(name))
                continue;
            QTimeZone zone(name.toLatin1());
            if (!zone.isValid())
                continue;
            zones.insert(name, zone);
            names << name;
        }
        names.sort();
    }
};

const ZoneDatabase& _database()
{
    static const ZoneDatabase db;
    return db;
}

std::optional<QTimeZone> _zone(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    const ZoneDatabase& db = _database();
    const auto found = db.zones.constFind(name);
    if (found == db.zones.constEnd())
        return std::nullopt;
    return *found;
}

WallTime _wallOf(const QDateTime& dt)
{
    const QTime t = dt.time();
    return WallTime{dt.date(), QTime(t.hour(), t.minute(), t.second())};
}

seconds _myOffset(const QDateTime& instant)
{
    return seconds(instant.toLocalTime().offsetFromUtc());
}

// "11 PM" on the hour, else "11:30 PM".
QString _nightClock(const WallTime& wall)
{
    if (wall.minute() == 0)
        return formatLocale().toString(wall.time, QStringLiteral("h AP"));
    return formatTimeOfDay(wall);
}

} // namespace

void ensureTimeZones()
{
    _database();
}

std::optional<seconds> offsetIn(const QString& zone, const QDateTime& instant)
{
    const auto tz = _zone(zone);
    if (!tz)
        return std::nullopt;
    return seconds(tz->offsetFromUtc(instant));
}

std::optional<WallTime> wallTimeIn(const QString& zone, const QDateTime& instant)
{
    const auto tz = _zone(zone);
    if (!tz)
        return std::nullopt;
    return _wallOf(instant.toTimeZone(*tz));
}

WallTime myWallTime(const QDateTime& instant)
{
    return _wallOf(instant.toLocalTime());
}

QDateTime utcFromWall(const WallTime& wall)
{
    const QTime minute(wall.time.hour(), wall.time.minute());
    const QDateTime local(wall.date, minute, Qt::LocalTime);
    if (local.isValid() || !wall.date.isValid() || !wall.time.isValid())
        return local.toUTC();
    // The device's clock skips this reading (spring forward): read it with
    // the offset in force before the change, as a clock that was not moved
    // would, so it lands just after the change instead of being lost.
    const qint64 asUtc = QDateTime(wall.date, minute, Qt::UTC).toMSecsSinceEpoch();
    constexpr qint64 twoDays = 2 * 86'400'000;
    const int before =
        QDateTime::fromMSecsSinceEpoch(asUtc - twoDays, Qt::LocalTime).offsetFromUtc();
    return QDateTime::fromMSecsSinceEpoch(asUtc - qint64(before) * 1000, Qt::UTC);
}

std::optional<seconds> aheadOfMe(const QString& zone, const QDateTime& instant)
{
    const auto theirs = offsetIn(zone, instant);
    if (!theirs)
        return std::nullopt;
    return *theirs - _myOffset(instant);
}

QString aheadLabel(milliseconds difference)
{
    const qint64 m = duration_cast<minutes>(difference).count();
    if (m == 0)
        return QStringLiteral("same time");
    static const QRegularExpression trailingZeros(QStringLiteral("\\.?0+$"));
    QString hours = QString::number(double(std::llabs(m)) / 60.0, 'f', 2);
    hours.remove(trailingZeros);
    return hours + QStringLiteral(" h ") +
           (m > 0 ? QStringLiteral("ahead") : QStringLiteral("behind"));
}

QString dayClockLabel(const WallTime& wall)
{
    return formatLocale().dayName(wall.date.dayOfWeek(), QLocale::ShortFormat) + u' ' +
           formatTimeOfDay(wall);
}

QString formatTimeOfDay(const WallTime& wall)
{
    return formatLocale().toString(wall.time, QStringLiteral("h:mm AP"));
}

QString dualTimeLabel(const QDateTime& instant, const QString& name, const QString& zone)
{
    QString text = dayClockLabel(myWallTime(instant)) + QStringLiteral(" for you");
    if (const auto theirs = wallTimeIn(zone, instant))
        text += QStringLiteral(" · ") + dayClockLabel(*theirs) + QStringLiteral(" for ") + name;
    return text;
}

bool probablyAsleep(const WallTime& wall)
{
    return wall.hour() == 23 || wall.hour() < 7;
}

std::optional<QString> lateNightWarning(const QList<QPair<QString, QString>>& people,
                                        const QDateTime& instant)
{
    const WallTime mine = myWallTime(instant);
    if (probablyAsleep(mine))
        return QStringLiteral("that's ") + _nightClock(mine) + QStringLiteral(" for you 😴");
    for (const auto& [name, zone] : people) {
        const auto theirs = wallTimeIn(zone, instant);
        if (theirs && probablyAsleep(*theirs))
            return QStringLiteral("that's ") + _nightClock(*theirs) + QStringLiteral(" for ") +
                   name + QStringLiteral(" 😴");
    }
    return std::nullopt;
}

QString dateCountdown(milliseconds untilStart)
{
    const qint64 s = duration_cast<seconds>(untilStart).count();
    if (s < 1)
        return QStringLiteral("Starting now");
    const qint64 days = s / 86'400;
    const qint64 hours = s / 3'600;
    const qint64 mins = s / 60;
    if (days >= 1) {
        const qint64 h = hours % 24;
        return QStringLiteral("in ") + QString::number(days) + QStringLiteral(" d") +
               (h != 0 ? QStringLiteral(" ") + QString::number(h) + QStringLiteral(" h")
                       : QString());
    }
    if (hours >= 1) {
        const qint64 m = mins % 60;
        return QStringLiteral("in ") + QString::number(hours) + QStringLiteral(" h") +
               (m != 0 ? QStringLiteral(" ") + QString::number(m) + QStringLiteral(" min")
                       : QString());
    }
    if (mins >= 1)
        return QStringLiteral("in ") + QString::number(mins) + QStringLiteral(" min");
    return QStringLiteral("in ") + QString::number(s) + QStringLiteral(" s");
}

QStringList allTimeZoneNames()
{
    return _database().names;
}

std::optional<QString> guessLocalTimeZone()
{
    return guessLocalTimeZone(QStringLiteral("/etc/localtime"));
}

std::optional<QString> guessLocalTimeZone(const QString& localtimeLink)
{
    const ZoneDatabase& db = _database();

    // canonicalFilePath resolves every link on the way and is empty when the
    // link is missing or dangling; a plain file resolves to itself.
    const QString resolved = QFileInfo(localtimeLink).canonicalFilePath();
    const qsizetype at = resolved.indexOf(QLatin1String("zoneinfo/"));
    if (at >= 0) {
        const QString name = resolved.mid(at + 9);
        if (db.zones.contains(name))
            return name;
    }

    const QDateTime now =
        QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::LocalTime);
    const int myOffset = now.offsetFromUtc();
    const QString myAbbreviation = now.timeZoneAbbreviation();
    for (const QString& name : db.names) {
        if (!name.contains(u'/') || name.startsWith(QLatin1String("Etc/")))
            continue;
        const QTimeZone zone = db.zones.value(name);
        if (zone.offsetFromUtc(now) == myOffset && zone.abbreviation(now) == myAbbreviation)
            return name;
    }
    return std::nullopt;
}

} // namespace ombla
