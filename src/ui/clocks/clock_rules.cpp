/*
 * Works out the texts, colours and sizes behind the clock cards, the time zone settings and the
 * starry sky. The free functions hold the rules and take the moment as an argument where they need
 * one; the ClockRules methods unpack QML values, call them and pack the results into maps. A
 * person's zone becomes a wall time, its hour a day phase, and the phase a pair of sky colours.
 * The saving methods instead fetch a service from the current registry and return a task that QML
 * can wait on.
 */
#include "ui/clocks/clock_rules.h"

#include "account/auth_controller.h"
#include "api/models/fun_models.h"
#include "core/seeded_random.h"
#include "registry/registry.h"
#include "services/home_clocks.h"
#include "services/people_entries.h"
#include "services/server_caps.h"
#include "services/timezone_sync.h"
#include "ui/people/profile_rules.h"

#include <QJSValue>
#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <numbers>

namespace ombla {

using std::chrono::duration_cast;
using std::chrono::minutes;

// Both ends of each range belong to it, so 7:59 is still dawn and 8:00 is day. Night runs from 20
// to 4 across midnight, which one range test can't express, so it is what remains.
DayPhase dayPhaseAt(int hour)
{
    if (hour >= 5 && hour <= 7)
        return DayPhase::dawn;
    if (hour >= 8 && hour <= 16)
        return DayPhase::day;
    if (hour >= 17 && hour <= 19)
        return DayPhase::dusk;
    return DayPhase::night;
}

Sky skyOf(DayPhase phase)
{
    switch (phase) {
    case DayPhase::dawn:
        return {QColor(0xFF3A3F7Au), QColor(0xFFF4A38Au)};
    case DayPhase::day:
        return {QColor(0xFF1F6FC0u), QColor(0xFF79C3F2u)};
    case DayPhase::dusk:
        return {QColor(0xFF3B1D5Cu), QColor(0xFFEF7A5Au)};
    case DayPhase::night:
        // Night is returned after the switch so that every path yields a sky; a phase added
        // without its own case would look like night. dayPhaseName() is built the same way.
        break;
    }
    return {QColor(0xFF070B1Fu), QColor(0xFF1B2451u)};
}

QString dayPhaseName(DayPhase phase)
{
    switch (phase) {
    case DayPhase::dawn:
        return QStringLiteral("dawn");
    case DayPhase::day:
        return QStringLiteral("day");
    case DayPhase::dusk:
        return QStringLiteral("dusk");
    case DayPhase::night:
        break;
    }
    return QStringLiteral("night");
}

// Day and night differ only for codes 0 to 2. A code that fits no range, such as 10 or a negative
// one, ends at the thermometer.
QString weatherEmoji(qint64 code, bool isDay)
{
    if (code == 0)
        return isDay ? QStringLiteral("☀️") : QStringLiteral("🌙");
    if (code == 1 || code == 2)
        return isDay ? QStringLiteral("🌤️") : QStringLiteral("☁️");
    if (code == 3)
        return QStringLiteral("☁️");
    if (code == 45 || code == 48)
        return QStringLiteral("🌫️");
    if ((code >= 51 && code <= 57) || (code >= 80 && code <= 82))
        return QStringLiteral("🌦️");
    if (code >= 61 && code <= 67)
        return QStringLiteral("🌧️");
    if (code >= 71 && code <= 77)
        return QStringLiteral("❄️");
    if (code == 85 || code == 86)
        return QStringLiteral("🌨️");
    if (code >= 95)
        return QStringLiteral("⛈️");
    return QStringLiteral("🌡️");
}

int roundedCelsius(double celsius)
{
    // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. The integer also makes
    // -0.4 print as 0 rather than -0.
    return int(std::lround(celsius));
}

std::optional<QString> weatherLabel(const std::optional<models::Weather>& weather)
{
    if (!weather)
        return std::nullopt;
    // Code 0 by day at 21.6 degrees reads "☀️ 22°".
    return weatherEmoji(weather->code, weather->isDay) + u' ' +
           QString::number(roundedCelsius(weather->tempC)) + QStringLiteral("°");
}

WallTime theirWallTime(const QString& zone, const QDateTime& now)
{
    if (const auto wall = wallTimeIn(zone, now))
        return *wall;
    // A zone that can't be resolved falls back to UTC, so callers always have a clock to show.
    // Building the time from its parts drops the milliseconds.
    const QDateTime utc = now.toUTC();
    return {utc.date(), QTime(utc.time().hour(), utc.time().minute(), utc.time().second())};
}

QString placeOf(const models::Person& person)
{
    if (person.city && !person.city->isEmpty())
        return *person.city;
    // The last part of the zone name stands in for a missing city: "Europe/Paris" gives "Paris",
    // and a name without a slash is used whole.
    return person.timezone.section(u'/', -1);
}

std::optional<QString> downloadsLine(const models::Person& person)
{
    const qint64 n = person.downloads.ready;
    if (n <= 0)
        return std::nullopt;
    return QStringLiteral("📥 ") + person.name() + QStringLiteral(" has ") + QString::number(n) +
           (n == 1 ? QStringLiteral(" movie ready offline")
                   : QStringLiteral(" movies ready offline"));
}

QString clockCompareLine(const models::Person& person, const QDateTime& now, bool heart)
{
    // There is no UTC fallback here, unlike theirWallTime(): an unknown zone shows its raw name
    // instead of a made-up difference.
    const auto ahead = aheadOfMe(person.timezone, now);
    if (!ahead)
        return person.timezone;
    // The cast drops part minutes, so a difference below one minute counts as the same zone, while
    // a half-hour offset still gets a label.
    if (duration_cast<minutes>(*ahead).count() == 0)
        return heart ? QStringLiteral("You're in the same time zone 💕")
                     : QStringLiteral("You're in the same time zone");
    return person.name() + QStringLiteral(" is ") + aheadLabel(*ahead);
}

// Either part may be missing. Joining a list keeps the separator out when only one is there, and
// gives an empty line when neither is.
QString pickerLine(const models::Person& person, const QDateTime& now)
{
    QStringList parts;
    if (const auto wall = wallTimeIn(person.timezone, now))
        parts.push_back(formatTimeOfDay(*wall));
    if (person.city && !person.city->isEmpty())
        parts.push_back(*person.city);
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> privateCountLine(int count)
{
    if (count <= 0)
        return std::nullopt;
    if (count == 1)
        return QStringLiteral("1 person keeps their place private.");
    return QString::number(count) + QStringLiteral(" people keep their place private.");
}

bool lateNightFor(const models::Person& person, const QDateTime& now)
{
    // Goes through the UTC fallback, so a person with an unknown zone is judged by UTC time.
    return probablyAsleep(theirWallTime(person.timezone, now));
}

QPair<int, int> sleepCounts(const QList<WallTime>& theirClocks)
{
    int asleep = 0;
    for (const auto& wall : theirClocks) {
        if (probablyAsleep(wall))
            ++asleep;
    }
    // The added 1 is the user, who is counted as awake. Three clocks with one asleep give 1 asleep
    // and 3 - 1 + 1 = 3 awake; no clocks give 0 and 1.
    return {asleep, int(theirClocks.size()) - asleep + 1};
}

QPair<int, int> sleepSummary(const QList<models::Person>& people, const QDateTime& now)
{
    QList<WallTime> clocks;
    for (const auto& p : people)
        clocks.push_back(theirWallTime(p.timezone, now));
    return sleepCounts(clocks);
}

QString sleepSummaryLabel(const QList<models::Person>& people, const QDateTime& now)
{
    const auto [asleep, awake] = sleepSummary(people, now);
    return QString::number(asleep) + QStringLiteral(" asleep · ") + QString::number(awake) +
           QStringLiteral(" awake");
}

QString utcOffsetLabel(const QString& zone, const QDateTime& now)
{
    const auto offset = offsetIn(zone, now);
    if (!offset)
        return QString();
    const qint64 m = duration_cast<minutes>(*offset).count();
    // The sign is written separately because division would lose or repeat it: -30 / 60 is 0, and
    // -210 would put a minus on the minutes too. With the absolute value, -210 gives "UTC-3:30",
    // 330 gives "UTC+5:30" and 60 just "UTC+1".
    const qint64 a = std::llabs(m);
    QString text = QStringLiteral("UTC") + (m < 0 ? u'-' : u'+') + QString::number(a / 60);
    if (a % 60 != 0)
        text += u':' + QString::number(a % 60).rightJustified(2, u'0');
    return text;
}

QStringList pickableZones()
{
    QStringList out;
    for (const QString& z : allTimeZoneNames()) {
        // Keeps the region/city names. Bare names such as "UTC" have no slash, and the "Etc/"
        // zones name offsets rather than places.
        if (z.contains(u'/') && !z.startsWith(QStringLiteral("Etc/")))
            out.push_back(z);
    }
    out.sort();
    return out;
}

QStringList filterZones(const QStringList& zones, const QString& search)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // The words may stand in any order and match inside a name, so "york amer" finds
    // "America/New_York". A blank search has no words and returns the full list.
    const QStringList words = search.toLower().split(space, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return zones;
    QStringList out;
    for (const QString& z : zones) {
        const QString name = z.toLower().replace(u'_', u' ');
        bool all = true;
        for (const QString& w : words) {
            if (!name.contains(w)) {
                all = false;
                break;
            }
        }
        if (all)
            out.push_back(z);
    }
    return out;
}

TimeZoneTexts timeZoneTexts(const QString& zone, const QString& source, const QString& detected,
                            const QDateTime& now)
{
    TimeZoneTexts t;
    const QString offset = utcOffsetLabel(zone, now);
    // An unknown zone has no offset label, and the title then leaves out the brackets.
    t.title = QStringLiteral("Time zone: ") + QString(zone).replace(u'_', u' ') +
              (offset.isEmpty() ? QString() : QStringLiteral(" (") + offset + u')');
    const bool manual = source == QStringLiteral("manual");
    QString status;
    // A zone picked by hand is tested first, so a differing computer zone never reads as an update
    // in progress. An empty detected zone means nothing to compare, and counts as agreeing.
    if (manual)
        status = QStringLiteral("Picked by hand.");
    else if (detected.isEmpty() || detected == zone)
        status = QStringLiteral("Follows this computer.");
    else
        status = QStringLiteral("Follows this computer (it's in ") + detected +
                 QStringLiteral("; updating).");
    t.subtitle = status + QStringLiteral(" Your clock and movie date times use it.");
    // With "Asia/Tokyo" picked by hand on a computer in "Europe/Paris" this says where the
    // computer is. When the zone follows the computer, the status above has already told of a
    // difference.
    if (manual && !detected.isEmpty() && detected != zone)
        t.elsewhere =
            QStringLiteral("This computer is in ") + QString(detected).replace(u'_', u' ') + u'.';
    t.followButton = manual;
    return t;
}

double wideCardWidth(double available)
{
    // From 540 up the card stays at 520; below that it fills the space, so 539 gives 539, wider
    // than at 540. narrowCardWidth() steps the same way, from 359 to 340 at 360.
    return available >= 540 ? 520 : available;
}

double narrowCardWidth(double available)
{
    return available >= 360 ? 340 : available;
}

bool coupleStripHasContent(int people, bool nextDate, bool switcher)
{
    return people > 0 || nextDate || switcher;
}

CoupleStripPlan coupleStripPlan(const CoupleStripInputs& in)
{
    CoupleStripPlan p;
    p.shown = coupleStripHasContent(in.people, in.nextDate, in.switcher);
    // A hidden strip returns with the other fields at their defaults. Clock people, candidates or
    // a nudge alone don't open it, since only people, a next date or the switcher count as
    // content.
    if (!p.shown)
        return p;
    p.switcher = in.switcher;
    p.tonight = in.people > 0;
    p.clockButton = in.clockPeople > 0 || in.candidates > 0;
    // Up to two people get a card each. From three on the group strip replaces the cards, so
    // clockCards drops to 0 and the two are never shown together.
    p.groupStrip = in.clockPeople > 2;
    p.clockCards = p.groupStrip ? 0 : in.clockPeople;
    p.nextDate = in.nextDate;
    p.nudge = in.nudge;
    p.wideWidth = wideCardWidth(in.available);
    p.narrowWidth = narrowCardWidth(in.available);
    return p;
}

QList<Star> starField(int count, quint64 seed)
{
    // The same seed must give the same sky on each call, so the order of the four draws matters:
    // swapping two of them would move every star. For draws between 0 and 1, y stays in the upper
    // three quarters and the radius between 0.6 and 1.8.
    SeededRandom random(seed);
    QList<Star> out;
    for (int i = 0; i < count; ++i) {
        Star s;
        s.x = random.nextDouble();
        s.y = 0.75 * random.nextDouble();
        s.phase = random.nextDouble();
        s.radius = 0.6 + 1.2 * random.nextDouble();
        out.push_back(s);
    }
    return out;
}

double starOpacity(const Star& star, double t)
{
    // The inner bracket maps the sine to 0 to 1, so opacity runs from 0.35 to 1 and a star never
    // goes out. One whole unit of t is one twinkle, and the phase shifts stars against each other:
    // t + phase of 0.25 gives 1, and 0.75 gives 0.35.
    return 0.35 + 0.65 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * (t + star.phase)));
}

namespace {

QDateTime fromMs(double ms)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

QString colorText(const QColor& c)
{
    // The name has the form "#AARRGGBB", which QML reads as a colour.
    return c.name(QColor::HexArgb);
}

} // namespace

QVariantMap ClockRules::card(const QVariant& person, double nowMs) const
{
    const auto p = person.value<models::Person>();
    const QDateTime now = fromMs(nowMs);
    // Time, phase, colours, sleep and weekday all come from this one wall time, so a card can't
    // contradict itself.
    const WallTime wall = theirWallTime(p.timezone, now);
    const DayPhase phase = dayPhaseAt(wall.hour());
    const Sky sky = skyOf(phase);
    QVariantMap out{{QStringLiteral("time"), formatTimeOfDay(wall)},
                    {QStringLiteral("hour"), wall.hour()},
                    {QStringLiteral("phase"), dayPhaseName(phase)},
                    {QStringLiteral("top"), colorText(sky.top)},
                    {QStringLiteral("bottom"), colorText(sky.bottom)},
                    {QStringLiteral("asleep"), probablyAsleep(wall)},
                    {QStringLiteral("place"), placeOf(p)},
                    {QStringLiteral("name"), p.name()},
                    {QStringLiteral("weekday"), dayClockLabel(wall).section(u' ', 0, 0)}};
    // The weather and downloads keys are always present; an invalid QVariant reaches QML as
    // undefined, which a binding can test.
    out.insert(QStringLiteral("weather"),
               weatherLabel(p.weather) ? QVariant(*weatherLabel(p.weather)) : QVariant());
    const auto downloads = downloadsLine(p);
    out.insert(QStringLiteral("downloads"), downloads ? QVariant(*downloads) : QVariant());
    return out;
}

QString ClockRules::compareLine(const QVariant& person, double nowMs, bool heart) const
{
    return clockCompareLine(person.value<models::Person>(), fromMs(nowMs), heart);
}

// The weekday is the first word of dayClockLabel(), here and in card(), so both depend on that
// label putting it first.
QVariantMap ClockRules::myClock(double nowMs) const
{
    const WallTime wall = myWallTime(fromMs(nowMs));
    const Sky sky = skyOf(dayPhaseAt(wall.hour()));
    return {{QStringLiteral("time"), formatTimeOfDay(wall)},
            {QStringLiteral("weekday"), dayClockLabel(wall).section(u' ', 0, 0)},
            {QStringLiteral("top"), colorText(sky.top)},
            {QStringLiteral("bottom"), colorText(sky.bottom)}};
}

QString ClockRules::pickerLine(const QVariant& person, double nowMs) const
{
    // The namespace is needed: the plain name would find this method, which hides the free
    // function.
    return ombla::pickerLine(person.value<models::Person>(), fromMs(nowMs));
}

QString ClockRules::privateLine(int count) const
{
    return privateCountLine(count).value_or(QString());
}

namespace {
// An entry that isn't a Person becomes a default one instead of being skipped, so the result is as
// long as the input and counts made from it include that entry.
QList<models::Person> peopleOf(const QVariantList& people)
{
    QList<models::Person> out;
    for (const QVariant& v : people)
        out.push_back(v.value<models::Person>());
    return out;
}
} // namespace

QString ClockRules::sleepLabel(const QVariantList& people, double nowMs) const
{
    return sleepSummaryLabel(peopleOf(people), fromMs(nowMs));
}

bool ClockRules::lateNight(const QVariant& person, double nowMs) const
{
    return lateNightFor(person.value<models::Person>(), fromMs(nowMs));
}

QString ClockRules::offsetLabel(const QString& zone) const
{
    // Reads the clock itself, unlike the methods given nowMs, so the label shows the offset in
    // force at the call, daylight saving included.
    return utcOffsetLabel(zone, QDateTime::currentDateTimeUtc());
}

QStringList ClockRules::zones(const QString& search) const
{
    // The names are gathered and sorted once, on first use, so typing a search only filters them.
    // An empty result isn't kept as final and is tried again on the next call.
    if (m_zones.isEmpty())
        m_zones = pickableZones();
    return filterZones(m_zones, search);
}

QVariantMap ClockRules::timeZone(const QVariant& user, const QString& detected) const
{
    const auto u = user.value<models::User>();
    const TimeZoneTexts t =
        timeZoneTexts(u.timezone, u.timezoneSource(), detected, QDateTime::currentDateTimeUtc());
    return {{QStringLiteral("title"), t.title},
            {QStringLiteral("subtitle"), t.subtitle},
            {QStringLiteral("elsewhere"), t.elsewhere ? QVariant(*t.elsewhere) : QVariant()},
            {QStringLiteral("followButton"), t.followButton}};
}

QVariantList ClockRules::stars(int count, int seed) const
{
    QVariantList out;
    // A negative seed wraps to a large unsigned number, which still gives the same stars each
    // time.
    for (const Star& s : starField(count, quint64(seed)))
        out.push_back(QVariantMap{{QStringLiteral("x"), s.x},
                                  {QStringLiteral("y"), s.y},
                                  {QStringLiteral("phase"), s.phase},
                                  {QStringLiteral("radius"), s.radius}});
    return out;
}

QString ClockRules::names(const QVariantList& people) const
{
    QStringList out;
    for (const auto& p : peopleOf(people))
        out.push_back(p.name());
    return out.join(QStringLiteral(", "));
}

QVariantMap ClockRules::stripPlan(const QVariantMap& inputs) const
{
    // The key names are the contract with QML: a missing or misspelt key reads as 0 or false
    // without any error, and can hide the whole strip.
    CoupleStripInputs in;
    in.people = inputs.value(QStringLiteral("people")).toInt();
    in.nextDate = inputs.value(QStringLiteral("nextDate")).toBool();
    in.switcher = inputs.value(QStringLiteral("switcher")).toBool();
    in.clockPeople = inputs.value(QStringLiteral("clockPeople")).toInt();
    in.candidates = inputs.value(QStringLiteral("candidates")).toInt();
    in.nudge = inputs.value(QStringLiteral("nudge")).toBool();
    in.available = inputs.value(QStringLiteral("available")).toDouble();
    const CoupleStripPlan p = coupleStripPlan(in);
    return {{QStringLiteral("shown"), p.shown},
            {QStringLiteral("switcher"), p.switcher},
            {QStringLiteral("tonight"), p.tonight},
            {QStringLiteral("clockButton"), p.clockButton},
            {QStringLiteral("groupStrip"), p.groupStrip},
            {QStringLiteral("clockCards"), p.clockCards},
            {QStringLiteral("nextDate"), p.nextDate},
            {QStringLiteral("nudge"), p.nudge},
            {QStringLiteral("wideWidth"), p.wideWidth},
            {QStringLiteral("narrowWidth"), p.narrowWidth}};
}

bool ClockRules::heartFor(qint64 userId) const
{
    auto* r = reg::Registry::current();
    // Without a registry, or while socialProvider reads false, everyone gets the heart. Otherwise
    // only a connection marked as partner does, and an unknown id gets none.
    if (!r || !r->read(socialProvider))
        return true;
    const auto byId = r->read(connectionsByIdProvider);
    const auto found = byId.constFind(userId);
    return found != byId.constEnd() && found->partner;
}

namespace {
// Takes the task by value and moves it in, so the coroutine owns it for as long as it waits; a
// reference could outlive the caller's temporary. No sentence becomes undefined in QML.
QCoro::Task<QVariant> sentenceOf(QCoro::Task<std::optional<QString>> task)
{
    const std::optional<QString> sentence = co_await std::move(task);
    co_return sentence ? QVariant(*sentence) : QVariant();
}
} // namespace

QCoro::QmlTask ClockRules::setManualZone(const QString& zone) const
{
    // The saving methods use the current registry directly, so one must exist when QML calls them.
    // myCity() copes without.
    const auto sync = reg::Registry::current()->read(timezoneSyncProvider);
    return sentenceOf(sync->setManual(zone));
}

QCoro::QmlTask ClockRules::followDevice() const
{
    const auto sync = reg::Registry::current()->read(timezoneSyncProvider);
    return sentenceOf(sync->followDevice());
}

QCoro::QmlTask ClockRules::saveCity(const QString& text) const
{
    const PlaceSaver save = reg::Registry::current()->read(placeSaverProvider);
    // Empty text is passed on as an empty string, not as an absent value.
    return sentenceOf(save(std::optional<QString>(text)));
}

QCoro::QmlTask ClockRules::savePlaceShared(bool shared) const
{
    const PlaceSharedSaver save = reg::Registry::current()->read(placeSharedSaverProvider);
    return sentenceOf(save(shared));
}

QString ClockRules::myCity() const
{
    auto* r = reg::Registry::current();
    return r ? ombla::myCity(r->read(authProvider).user).value_or(QString()) : QString();
}

bool ClockRules::placeSwitchShown(const QVariant& caps) const
{
    // A value of another type gives an empty set, which hides the switch. So does a server that
    // lists both capabilities, since the second one rules the switch out.
    const auto set = caps.value<QSet<QString>>();
    return set.contains(QStringLiteral("privacy.place")) &&
           !set.contains(QStringLiteral("privacy.v2"));
}

QVariantList ClockRules::list(const QVariant& value) const
{
    QVariantList out;
    // The tests compare the exact type, so a list of a kind not named here comes out empty rather
    // than converted.
    if (value.metaType() == QMetaType::fromType<reg::AsyncValue<QList<models::Person>>>()) {
        // The people list's entry: its value, none while it loads or failed.
        const auto people = value.value<reg::AsyncValue<QList<models::Person>>>();
        // Calls itself with the unwrapped list, which then takes the next branch.
        if (people.value)
            return list(QVariant::fromValue(*people.value));
    } else if (value.metaType() == QMetaType::fromType<QList<models::Person>>()) {
        for (const auto& p : value.value<QList<models::Person>>())
            out.push_back(QVariant::fromValue(p));
    } else if (value.metaType() == QMetaType::fromType<QList<models::CatchupItem>>()) {
        for (const auto& c : value.value<QList<models::CatchupItem>>())
            out.push_back(QVariant::fromValue(c));
    } else if (value.metaType() == QMetaType::fromType<QList<qint64>>()) {
        // Ids leave as doubles because that is JavaScript's number type; they stay exact up to
        // 2^53.
        for (qint64 id : value.value<QList<qint64>>())
            out.push_back(QVariant(double(id)));
    } else if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        out = value.toList();
    } else if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        // A list the engine already made into an array.
        const QJSValue array = value.value<QJSValue>();
        // A value without a length gives 0 here, so a non-array comes out as an empty list.
        const int n = array.property(QStringLiteral("length")).toInt();
        for (int i = 0; i < n; ++i)
            out.push_back(array.property(quint32(i)).toVariant());
    }
    return out;
}

QString ClockRules::streakLabel(int weeks, const QVariant& groupLabel) const
{
    // Both undefined and null from QML mean no group label.
    return streakChipLabel(weeks, groupLabel.isValid() && !groupLabel.isNull()
                                      ? std::optional<QString>(groupLabel.toString())
                                      : std::nullopt);
}

} // namespace ombla

#include "moc_clock_rules.cpp"
