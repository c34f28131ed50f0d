#pragma once

// The rules of the people's clocks on home: the phase of the day and its
// sky, the weather's emoji, the texts of a clock card, of the compare
// dialog, of the clock picker and of the group strip, the zone picker's
// list and the time-zone setting's sentences, and the sizes of the couple
// strip's cards.

#include "api/models/people_models.h"
#include "core/time_zones.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcoroqmltask.h>

namespace ombla {

// Dawn 5-7, day 8-16, dusk 17-19, night 20-4.
DayPhase dayPhaseAt(int hour);
struct Sky
{
    QColor top;
    QColor bottom;
};
Sky skyOf(DayPhase phase);
QString dayPhaseName(DayPhase phase);

// The emoji of a WMO weather code.
QString weatherEmoji(qint64 code, bool isDay);
// Halves away from zero.
int roundedCelsius(double celsius);
// "☀️ 22°", none without weather.
std::optional<QString> weatherLabel(const std::optional<models::Weather>& weather);

// The person's wall time; the UTC instant's own when their zone is unknown.
WallTime theirWallTime(const QString& zone, const QDateTime& now);
// The city, else the zone name's last part as it stands ("New_York").
QString placeOf(const models::Person& person);
// "📥 Ada has 2 movies ready offline"; none for 0.
std::optional<QString> downloadsLine(const models::Person& person);
// The compare dialog's line under the two panels.
QString clockCompareLine(const models::Person& person, const QDateTime& now, bool heart);
// The picker's small line: their time (when the zone is known) and city.
QString pickerLine(const models::Person& person, const QDateTime& now);
// "1 person keeps their place private.", none for 0.
std::optional<QString> privateCountLine(int count);

// Asleep (late night for them) and awake (the rest, plus the user).
QPair<int, int> sleepCounts(const QList<WallTime>& theirClocks);
QPair<int, int> sleepSummary(const QList<models::Person>& people, const QDateTime& now);
QString sleepSummaryLabel(const QList<models::Person>& people, const QDateTime& now);
bool lateNightFor(const models::Person& person, const QDateTime& now);

// "UTC+5:30"; empty for a zone the database does not know.
QString utcOffsetLabel(const QString& zone, const QDateTime& now);
// Every zone name with a "/" that does not start with "Etc/", sorted.
QStringList pickableZones();
// The zones holding every word of the search, "_" read as a space.
QStringList filterZones(const QStringList& zones, const QString& search);

// The time-zone setting's texts. detected is empty when not known.
struct TimeZoneTexts
{
    QString title;
    QString subtitle;
    std::optional<QString> elsewhere;
    bool followButton = false;
};
TimeZoneTexts timeZoneTexts(const QString& zone, const QString& source, const QString& detected,
                            const QDateTime& now);

// Card widths of the couple strip for the available width.
double wideCardWidth(double available);   // group strip, next date: 520
double narrowCardWidth(double available); // clock cards, streak nudge: 340

// What the couple strip on home shows and how wide its cards are.
struct CoupleStripInputs
{
    int people = 0;
    bool nextDate = false;
    bool switcher = false;
    int clockPeople = 0;
    int candidates = 0;
    bool nudge = false;
    double available = 0;
};
struct CoupleStripPlan
{
    bool shown = false;
    bool switcher = false;
    bool tonight = false;
    bool clockButton = false;
    // More than two pinned clocks: one group strip in place of the cards.
    bool groupStrip = false;
    int clockCards = 0;
    bool nextDate = false;
    bool nudge = false;
    double wideWidth = 0;
    double narrowWidth = 0;
    bool operator==(const CoupleStripPlan&) const = default;
};
// Whether home places the strip at all.
bool coupleStripHasContent(int people, bool nextDate, bool switcher);
CoupleStripPlan coupleStripPlan(const CoupleStripInputs& in);

// One star of the night sky: fractions of the size, a phase and a radius.
struct Star
{
    double x = 0;
    double y = 0;
    double phase = 0;
    double radius = 0;
    bool operator==(const Star&) const = default;
};
QList<Star> starField(int count, quint64 seed);
// The star's opacity at animation value t in [0, 1).
double starOpacity(const Star& star, double t);

// For the views: ClockRules.card(person, nowMs), ...
class ClockRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {time, hour, phase, top, bottom, asleep, place, name, weekday, weather,
    // downloads}
    Q_INVOKABLE QVariantMap card(const QVariant& person, double nowMs) const;
    Q_INVOKABLE QString compareLine(const QVariant& person, double nowMs, bool heart) const;
    // {time, weekday, top, bottom} of the user's own clock.
    Q_INVOKABLE QVariantMap myClock(double nowMs) const;
    Q_INVOKABLE QString pickerLine(const QVariant& person, double nowMs) const;
    Q_INVOKABLE QString privateLine(int count) const;
    Q_INVOKABLE QString sleepLabel(const QVariantList& people, double nowMs) const;
    Q_INVOKABLE bool lateNight(const QVariant& person, double nowMs) const;
    Q_INVOKABLE QString offsetLabel(const QString& zone) const;
    Q_INVOKABLE QStringList zones(const QString& search) const;
    Q_INVOKABLE QVariantMap timeZone(const QVariant& user, const QString& detected) const;
    Q_INVOKABLE double wideWidth(double available) const { return wideCardWidth(available); }
    Q_INVOKABLE double narrowWidth(double available) const { return narrowCardWidth(available); }
    // [{x, y, phase, radius}]
    Q_INVOKABLE QVariantList stars(int count, int seed) const;
    // CoupleStripPlan's fields from CoupleStripInputs' fields.
    Q_INVOKABLE QVariantMap stripPlan(const QVariantMap& inputs) const;
    Q_INVOKABLE bool stripHasContent(int people, bool nextDate, bool switcher) const
    {
        return coupleStripHasContent(people, nextDate, switcher);
    }
    // Whether the compare dialog's same-zone line has its heart: with a
    // partner, or always on a server without connections.
    Q_INVOKABLE bool heartFor(qint64 userId) const;
    // The time-zone sync's operations; each completes with the sentence
    // to show, or undefined.
    Q_INVOKABLE QCoro::QmlTask setManualZone(const QString& zone) const;
    Q_INVOKABLE QCoro::QmlTask followDevice() const;
    // The city and place-sharing saves; each completes with the sentence
    // to show, or undefined.
    Q_INVOKABLE QCoro::QmlTask saveCity(const QString& text) const;
    Q_INVOKABLE QCoro::QmlTask savePlaceShared(bool shared) const;
    // The signed-in user's city, or the empty text.
    Q_INVOKABLE QString myCity() const;
    // The place-sharing switch shows with "privacy.place" and without
    // "privacy.v2"; caps is the capability set's entry value.
    Q_INVOKABLE bool placeSwitchShown(const QVariant& caps) const;
    // An entry's list (people, catch-up items, ids) as a list the views
    // can index; empty for anything else.
    Q_INVOKABLE QVariantList list(const QVariant& value) const;
    // The people's names joined by ", ".
    Q_INVOKABLE QString names(const QVariantList& people) const;
    // "3 weeks with Movie club" for the strip's streak chip.
    Q_INVOKABLE QString streakLabel(int weeks, const QVariant& groupLabel) const;

private:
    mutable QStringList m_zones;
};

} // namespace ombla
