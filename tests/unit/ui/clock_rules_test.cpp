/*
 * Checks the rules behind the clock views by feeding them fixed UTC instants and comparing the
 * texts, flags and numbers they return with values written out by hand. Most tests are tables:
 * at() and person() build the input of a row, the rule under test runs on it, and s() turns its
 * QString into something that compares with a plain literal. Where a result depends on the
 * viewer's own zone, a ScopedTz puts the device in Berlin for the whole test body. The last test
 * compares complete plans for the strip, so a field that a row leaves out is checked against its
 * default too.
 */
#include "support/qt_text.h"
#include "support/scoped_tz.h"
#include "ui/clocks/clock_rules.h"

#include <gtest/gtest.h>

#include <string>

using namespace ombla;

namespace clock_rules_test {

using ombla::test::s;

// Builds the instant in UTC, so a row means the same moment whatever zone a ScopedTz has set. The
// local hours in the tables then follow from the person's zone alone.
QDateTime at(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// Sets just the name, zone and city that the rules here work with, plus an id. A city left out
// stays unset, which makes placeOf fall back to the zone's name.
models::Person person(const char* zone, const char* name = "Nia",
                      std::optional<QString> city = std::nullopt)
{
    models::Person p;
    p.user.id = 9;
    p.user.username = QString::fromLatin1(name);
    p.timezone = QString::fromLatin1(zone);
    p.city = std::move(city);
    return p;
}

// An ID with no rules in the time zone database. The card then shows the UTC time, the compare
// line shows the ID itself, and the offset and the picker's time stay empty. The first test tells
// this zone apart by comparing pointers, which works because its table stores this very pointer.
const char* kUnknown = "Mars/Olympus";

// Other people's clocks seen from a computer in Berlin: the weeks in which
// America had changed its clocks and Europe not yet, Europe's change
// night, Lord Howe's half-hour change and a November day.
TEST(ClockRules, OtherPeoplesClocksFromBerlin)
{
    // Gives the viewer's side of every comparison. At 12:00 UTC on March 15 Berlin reads 1:00 PM
    // and New York 8:00 AM, so the gap is 5 hours, while in November it is 6.
    test::ScopedTz tz("Europe/Berlin");
    // One instant in one zone. The time, phase and sleep flag are read from the card, while the
    // compare line and the offset come from their own functions, so a row also shows that the
    // three agree with each other.
    struct Case
    {
        QDateTime now;
        const char* zone;
        const char* time;
        const char* phase;
        bool asleep;
        const char* compare;
        const char* offset;
    };
    // The gap is the difference of the two offsets at that instant: Chatham's 13:45 less Berlin's
    // 1:00 is 12:45, written as 12.75 h, and whole hours carry no decimals. Phase and sleep are
    // separate rules: 8:30 PM is already night but nobody sleeps yet, and 6:00 AM is dawn with the
    // person still asleep.
    const Case cases[] = {
        // March 15: New York on summer time, Berlin still on winter time.
        {at(2026, 3, 15, 12, 0), "America/New_York", "8:00 AM", "day", false, "Nia is 5 h behind",
         "UTC-4"},
        {at(2026, 3, 15, 12, 0), "America/St_Johns", "9:30 AM", "day", false, "Nia is 3.5 h behind",
         "UTC-2:30"},
        {at(2026, 3, 15, 12, 0), "Asia/Kolkata", "5:30 PM", "dusk", false, "Nia is 4.5 h ahead",
         "UTC+5:30"},
        {at(2026, 3, 15, 12, 0), "Asia/Kathmandu", "5:45 PM", "dusk", false, "Nia is 4.75 h ahead",
         "UTC+5:45"},
        {at(2026, 3, 15, 12, 0), "Australia/Lord_Howe", "11:00 PM", "night", true,
         "Nia is 10 h ahead", "UTC+11"},
        {at(2026, 3, 15, 12, 0), "Pacific/Chatham", "1:45 AM", "night", true,
         "Nia is 12.75 h ahead", "UTC+13:45"},
        {at(2026, 3, 15, 12, 0), kUnknown, "12:00 PM", "day", false, "Mars/Olympus", ""},
        // Europe's change night: 00:30 UTC is 1:30 in Berlin, 01:30 UTC is 3:30.
        {at(2026, 3, 29, 0, 30), "America/New_York", "8:30 PM", "night", false, "Nia is 5 h behind",
         "UTC-4"},
        {at(2026, 3, 29, 1, 30), "America/New_York", "9:30 PM", "night", false, "Nia is 6 h behind",
         "UTC-4"},
        {at(2026, 3, 29, 1, 30), "America/St_Johns", "11:00 PM", "night", true,
         "Nia is 4.5 h behind", "UTC-2:30"},
        {at(2026, 3, 29, 0, 30), "Asia/Kolkata", "6:00 AM", "dawn", true, "Nia is 4.5 h ahead",
         "UTC+5:30"},
        {at(2026, 3, 29, 1, 30), "Asia/Kolkata", "7:00 AM", "dawn", false, "Nia is 3.5 h ahead",
         "UTC+5:30"},
        {at(2026, 3, 29, 1, 30), kUnknown, "1:30 AM", "night", true, "Mars/Olympus", ""},
        // Lord Howe goes back half an hour at 2:00 on April 5: 1:45 comes twice.
        {at(2026, 4, 4, 14, 45), "Australia/Lord_Howe", "1:45 AM", "night", true,
         "Nia is 9 h ahead", "UTC+11"},
        {at(2026, 4, 4, 15, 15), "Australia/Lord_Howe", "1:45 AM", "night", true,
         "Nia is 8.5 h ahead", "UTC+10:30"},
        {at(2026, 4, 4, 15, 15), "Pacific/Chatham", "4:00 AM", "night", true,
         "Nia is 10.75 h ahead", "UTC+12:45"},
        // November: everyone north on winter time, the south on summer time.
        {at(2026, 11, 15, 12, 0), "America/New_York", "7:00 AM", "dawn", false, "Nia is 6 h behind",
         "UTC-5"},
        {at(2026, 11, 15, 12, 0), "America/St_Johns", "8:30 AM", "day", false,
         "Nia is 4.5 h behind", "UTC-3:30"},
        {at(2026, 11, 15, 12, 0), "Asia/Kathmandu", "5:45 PM", "dusk", false, "Nia is 4.75 h ahead",
         "UTC+5:45"},
        {at(2026, 11, 15, 12, 0), "Australia/Lord_Howe", "11:00 PM", "night", true,
         "Nia is 10 h ahead", "UTC+11"},
        {at(2026, 11, 15, 12, 0), "Pacific/Chatham", "1:45 AM", "night", true,
         "Nia is 12.75 h ahead", "UTC+13:45"},
        {at(2026, 11, 15, 12, 0), "Europe/Berlin", "1:00 PM", "day", false,
         "You're in the same time zone 💕", "UTC+1"},
    };
    // One object serves all rows, so a result must not depend on the row before it. The card takes
    // its instant as a double of milliseconds, which holds present-day values exactly.
    ClockRules rules;
    for (const Case& c : cases) {
        // A zone comes up in several rows, so the trace needs the instant as well to point at the
        // row that failed.
        SCOPED_TRACE(std::string(c.zone) + " at " + s(c.now.toString(Qt::ISODate)));
        const models::Person p = person(c.zone);
        const QVariantMap card =
            rules.card(QVariant::fromValue(p), double(c.now.toMSecsSinceEpoch()));
        EXPECT_EQ(s(card["time"].toString()), c.time);
        EXPECT_EQ(s(card["phase"].toString()), c.phase);
        EXPECT_EQ(card["asleep"].toBool(), c.asleep);
        // The last argument says that this person is the partner. It adds the heart to the line
        // for a shared zone and changes nothing in the ahead and behind lines.
        EXPECT_EQ(s(clockCompareLine(p, c.now, true)), c.compare);
        EXPECT_EQ(s(utcOffsetLabel(c.zone, c.now)), c.offset);
        // The picker's line is the card's time, without a city here.
        EXPECT_EQ(s(pickerLine(p, c.now)), c.zone == kUnknown ? "" : c.time);
    }

    // The strip over all seven people.
    const char* everyone[] = {
        "America/New_York",    "America/St_Johns", "Asia/Kolkata", "Asia/Kathmandu",
        "Australia/Lord_Howe", "Pacific/Chatham",  kUnknown};
    // Seven people go in, yet every label below adds up to eight, because the user is counted as
    // well and always on the awake side.
    QList<models::Person> seven;
    for (const char* z : everyone)
        seven.push_back(person(z));
    struct Strip
    {
        QDateTime now;
        const char* label;
    };
    // At 00:30 UTC on March 29 it is 6:00 AM in Kolkata, 6:15 AM in Kathmandu and 12:30 AM for the
    // unknown zone, which runs on UTC: 3 asleep. The other four and the user make 5 awake,
    // although Berlin itself reads 1:30 AM. An hour later Kolkata and Kathmandu have passed 7:00
    // and St. John's has reached 11:00 PM, which leaves 2.
    const Strip strips[] = {
        {at(2026, 3, 15, 12, 0), "2 asleep · 6 awake"},
        {at(2026, 3, 29, 0, 30), "3 asleep · 5 awake"},
        {at(2026, 3, 29, 1, 30), "2 asleep · 6 awake"},
        {at(2026, 4, 4, 14, 45), "2 asleep · 6 awake"},
        {at(2026, 11, 15, 12, 0), "2 asleep · 6 awake"},
    };
    for (const Strip& st : strips)
        EXPECT_EQ(s(sleepSummaryLabel(seven, st.now)), st.label) << s(st.now.toString(Qt::ISODate));
}

TEST(ClockRules, TheCardsOtherLines)
{
    // The line about the same time zone compares with the device's zone, so it needs Berlin here.
    test::ScopedTz tz("Europe/Berlin");
    const QDateTime now = at(2026, 3, 15, 12, 0);
    // The line joins time and city with a dot and leaves out the part it does not have. With an
    // unknown zone the city stands alone, where the card would still show a UTC time.
    EXPECT_EQ(s(pickerLine(person("America/New_York", "Nia", QStringLiteral("New York")), now)),
              "8:00 AM · New York");
    EXPECT_EQ(s(pickerLine(person(kUnknown, "Nia", QStringLiteral("Atlantis")), now)), "Atlantis");
    // Without a city the place is the last part of the zone ID, with its underscore kept. A city
    // that is set wins over the zone.
    EXPECT_EQ(s(placeOf(person("Europe/Amsterdam"))), "Amsterdam");
    EXPECT_EQ(s(placeOf(person("America/New_York"))), "New_York");
    EXPECT_EQ(s(placeOf(person("America/New_York", "Nia", QStringLiteral("Queens")))), "Queens");
    // The same zone without a partner has no heart.
    EXPECT_EQ(s(clockCompareLine(person("Europe/Berlin"), now, false)),
              "You're in the same time zone");

    // Only the name and the count of ready movies matter to this line. With none ready there is no
    // line at all rather than an empty one, so a caller has to check before it dereferences the
    // result.
    models::Person p = person("UTC", "ada");
    EXPECT_FALSE(downloadsLine(p));
    p.downloads.ready = 1;
    EXPECT_EQ(s(*downloadsLine(p)), "📥 ada has 1 movie ready offline");
    p.downloads.ready = 3;
    EXPECT_EQ(s(*downloadsLine(p)), "📥 ada has 3 movies ready offline");

    // Zero gives no line. One and many differ in the noun, the verb and the pronoun, so the
    // sentence cannot be built by adding an s.
    EXPECT_FALSE(privateCountLine(0));
    EXPECT_EQ(s(*privateCountLine(1)), "1 person keeps their place private.");
    EXPECT_EQ(s(*privateCountLine(4)), "4 people keep their place private.");
}

TEST(ClockRules, DayPhasesAsleepHoursWeatherAndRounding)
{
    // The hours sit on both sides of the changes: dawn is 5 to 7, day 8 to 16, dusk 17 to 19, and
    // night runs from 20 past midnight to 4. Night is therefore the one phase that is not a single
    // rising range of hours.
    const std::pair<int, const char*> phases[] = {
        {4, "night"}, {5, "dawn"},  {7, "dawn"},   {8, "day"},   {16, "day"},
        {17, "dusk"}, {19, "dusk"}, {20, "night"}, {0, "night"}, {23, "night"},
    };
    for (const auto& [hour, want] : phases)
        EXPECT_EQ(s(dayPhaseName(dayPhaseAt(hour))), want) << hour;
    // The constants are written as 0xAARRGGBB, so the leading FF is the alpha and the colours are
    // opaque.
    EXPECT_EQ(skyOf(DayPhase::night).top, QColor(0xFF070B1Fu));
    EXPECT_EQ(skyOf(DayPhase::dusk).bottom, QColor(0xFFEF7A5Au));

    // Their wall clock, and the group strip's counts: the user is awake.
    const std::pair<QTime, bool> asleep[] = {
        {QTime(22, 59), false}, {QTime(23, 0), true},  {QTime(6, 59), true},
        {QTime(7, 0), false},   {QTime(23, 30), true},
    };
    for (const auto& [time, want] : asleep)
        EXPECT_EQ(probablyAsleep(WallTime{QDate(2026, 1, 1), time}), want) << s(time.toString());
    const QDate day(2026, 1, 1);
    // The pair is asleep first, then awake. 23:30 and 6:59 are asleep and 7:00 is awake, and the
    // user brings the second number to 2.
    EXPECT_EQ(sleepCounts({{day, QTime(23, 30)}, {day, QTime(6, 59)}, {day, QTime(7, 0)}}),
              (QPair<int, int>(2, 2)));
    // With nobody else the user is still counted, so the awake side never starts from zero.
    EXPECT_EQ(sleepCounts({}), (QPair<int, int>(0, 1)));

    struct Weather
    {
        qint64 code;
        bool isDay;
        const char* emoji;
    };
    // Code 0 is tried with both values of the day flag and gives two pictures. The codes 57, 58
    // and 61 mark where one range ends and the next begins: 58 belongs to neither and gets the
    // thermometer, as does 90.
    const Weather weather[] = {
        {0, true, "☀️"},   {0, false, "🌙"},       {1, true, "🌤️"},   {2, false, "☁️"},
        {3, true, "☁️"},   {45, true, "🌫️"}, {48, false, "🌫️"}, {51, true, "🌦️"},
        {57, true, "🌦️"}, {80, true, "🌦️"}, {82, false, "🌦️"}, {61, true, "🌧️"},
        {67, true, "🌧️"}, {71, true, "❄️"},  {77, true, "❄️"},   {85, true, "🌨️"},
        {86, true, "🌨️"}, {90, true, "🌡️"}, {58, true, "🌡️"},  {95, true, "⛈️"},
        {99, false, "⛈️"},
    };
    for (const Weather& w : weather)
        EXPECT_EQ(s(weatherEmoji(w.code, w.isDay)), w.emoji) << w.code << " " << w.isDay;

    // Halves round away from zero on both sides, so -2.5 becomes -3. Adding 0.5 and cutting off
    // the decimals would give -2 there.
    const std::pair<double, int> rounding[] = {
        {21.5, 22}, {21.49, 21}, {-0.5, -1}, {-2.5, -3}, {0.4, 0}, {-0.4, 0}, {30.0, 30},
    };
    for (const auto& [c, want] : rounding)
        EXPECT_EQ(roundedCelsius(c), want) << c;
    // The label joins the two rules above: code 2 picks the cloud and 21.5 rounds to 22. Without
    // weather there is no label.
    models::Weather night;
    night.tempC = 21.5;
    night.code = 2;
    night.isDay = false;
    EXPECT_EQ(s(*weatherLabel(night)), "☁️ 22°");
    EXPECT_FALSE(weatherLabel(std::nullopt));
}

TEST(ClockRules, ZonePickerAndSettingTexts)
{
    // The picker offers neither the Etc zones nor plain UTC, although the offset rule further down
    // still has to label UTC when it is given.
    const QStringList zones = pickableZones();
    EXPECT_TRUE(zones.contains(QStringLiteral("America/New_York")));
    EXPECT_FALSE(zones.contains(QStringLiteral("Etc/GMT+3")));
    EXPECT_FALSE(zones.contains(QStringLiteral("UTC")));
    // Sorting a copy and comparing it with the list shows that the list already arrives in order,
    // so a caller need not sort it again.
    QStringList sorted = zones;
    sorted.sort();
    EXPECT_EQ(zones, sorted);
    // The search is split into words that match in any order, without regard to case or extra
    // spaces, and the underscore of an ID does not get in the way. The text "york new" would fail
    // with a plain substring search.
    for (const char* search : {"new york", "york new", "  NEW   york "})
        EXPECT_TRUE(filterZones(zones, QString::fromUtf8(search))
                        .contains(QStringLiteral("America/New_York")))
            << search;
    // A zone with neither word drops out. An empty search returns the whole list in its order,
    // while a search without a match returns nothing.
    EXPECT_FALSE(
        filterZones(zones, QStringLiteral("new york")).contains(QStringLiteral("America/Denver")));
    EXPECT_EQ(filterZones(zones, QStringLiteral("")), zones);
    EXPECT_TRUE(filterZones(zones, QStringLiteral("no such place")).isEmpty());

    // One instant in January and one in July give a zone with summer time two different offsets,
    // such as Berlin's UTC+1 and UTC+2. The setting texts below use the January one.
    const QDateTime winter = at(2026, 1, 10, 12, 0);
    const QDateTime summer = at(2026, 7, 10, 12, 0);
    // Minutes appear only when they are not zero, and hours have no leading zero. An offset of
    // zero reads UTC+0, so it stays distinct from the empty text of an unknown zone.
    const std::tuple<const char*, QDateTime, const char*> offsets[] = {
        {"Europe/Berlin", summer, "UTC+2"},
        {"America/St_Johns", winter, "UTC-3:30"},
        {"Asia/Kathmandu", summer, "UTC+5:45"},
        {"Europe/London", winter, "UTC+0"},
        {"UTC", winter, "UTC+0"},
        {kUnknown, winter, ""},
    };
    for (const auto& [zone, when, want] : offsets)
        EXPECT_EQ(s(utcOffsetLabel(QString::fromLatin1(zone), when)), want) << zone;

    // The zone is the one stored in the setting, the source says whether it follows the computer
    // or was picked, and the detected zone is the computer's. All three are passed in, so this
    // test needs no ScopedTz.
    struct Setting
    {
        const char* zone;
        const char* source;
        const char* detected;
        const char* title;
        const char* subtitle;
        std::optional<std::string> elsewhere;
        bool follow;
    };
    // When the computer is in another zone, a setting that follows it says so in the subtitle,
    // while a picked one gets the separate line. The button to follow the computer depends on the
    // source alone, so it also shows when both zones are equal. Underscores become spaces in these
    // texts, and an unknown zone has no offset in brackets.
    const Setting settings[] = {
        {"America/St_Johns", "auto", "", "Time zone: America/St Johns (UTC-3:30)",
         "Follows this computer. Your clock and movie date times use it.", std::nullopt, false},
        {"Europe/Berlin", "auto", "Europe/Paris", "Time zone: Europe/Berlin (UTC+1)",
         "Follows this computer (it's in Europe/Paris; updating). Your clock and movie date times "
         "use it.",
         std::nullopt, false},
        {"Asia/Kolkata", "manual", "America/New_York", "Time zone: Asia/Kolkata (UTC+5:30)",
         "Picked by hand. Your clock and movie date times use it.",
         "This computer is in America/New York.", true},
        {"Asia/Kolkata", "manual", "Asia/Kolkata", "Time zone: Asia/Kolkata (UTC+5:30)",
         "Picked by hand. Your clock and movie date times use it.", std::nullopt, true},
        {kUnknown, "auto", kUnknown, "Time zone: Mars/Olympus",
         "Follows this computer. Your clock and movie date times use it.", std::nullopt, false},
    };
    for (const Setting& c : settings) {
        SCOPED_TRACE(c.zone);
        const TimeZoneTexts t =
            timeZoneTexts(QString::fromLatin1(c.zone), QString::fromLatin1(c.source),
                          QString::fromLatin1(c.detected), winter);
        EXPECT_EQ(s(t.title), c.title);
        EXPECT_EQ(s(t.subtitle), c.subtitle);
        // The optional is converted as a whole, so a missing line stays different from an empty
        // one.
        EXPECT_EQ(t.elsewhere ? std::optional<std::string>(s(*t.elsewhere)) : std::nullopt,
                  c.elsewhere);
        EXPECT_EQ(t.followButton, c.follow);
    }
}

TEST(ClockRules, CardWidthsAndTheSeededSky)
{
    // The wide card is not simply capped at 520: with 530 available it takes all 530, and with 540
    // it goes back to 520. The narrow one keeps 340 at 360 but fills a page of 350, which avoids a
    // thin strip left beside the card.
    const std::tuple<double, double, double> widths[] = {
        {1000, 520, 340}, {540, 520, 340}, {530, 530, 340}, {360, 360, 340}, {350, 350, 350},
    };
    for (const auto& [available, wide, narrow] : widths) {
        EXPECT_EQ(wideCardWidth(available), wide) << available;
        EXPECT_EQ(narrowCardWidth(available), narrow) << available;
    }

    // The arguments are the number of stars and the seed. The size is asserted first because the
    // loop below would pass on an empty list without having checked a star.
    const QList<Star> sky = starField(28, 7);
    ASSERT_EQ(sky.size(), 28);
    EXPECT_EQ(sky, starField(28, 7)) << "the same sky on every build";
    EXPECT_NE(sky, starField(28, 8));
    for (const Star& st : sky) {
        EXPECT_TRUE(st.x >= 0 && st.x < 1);
        EXPECT_TRUE(st.y >= 0 && st.y < 0.75) << "stars stay in the upper three quarters";
        EXPECT_TRUE(st.radius >= 0.6 && st.radius < 1.8);
        // The second argument is the place in the loop as a fraction from 0 to 1. The small margin
        // allows for rounding at the two ends of the range.
        for (double t : {0.0, 0.3, 0.9}) {
            const double o = starOpacity(st, t);
            EXPECT_TRUE(o >= 0.35 - 1e-9 && o <= 1 + 1e-9);
        }
    }
    // Each star is brightest a quarter of its loop after its phase.
    const Star one{0.5, 0.5, 0.1, 1};
    // The star's 0.1 and the time 0.15 add up to a quarter of the loop, where the wave peaks. Half
    // a loop later, at 0.65, the sum is three quarters and the opacity is at its lowest.
    EXPECT_NEAR(starOpacity(one, 0.15), 1.0, 1e-9);
    EXPECT_NEAR(starOpacity(one, 0.65), 0.35, 1e-9);
}

} // namespace clock_rules_test

namespace clock_rules_test {

// Turns the counts and flags of the page into a plan of which parts to show. Pinned people get a
// card each up to two; from three on the group strip replaces the cards and their number is 0. The
// clocks button needs a candidate, pinned or not.
TEST(ClockRules, TheCoupleStripsComposition)
{
    struct Case
    {
        const char* name;
        // Rows name just the inputs that differ from the defaults. Designated initializers must
        // follow the order in which the struct declares its fields, so a new field has to be named
        // at its own place.
        CoupleStripInputs in;
        CoupleStripPlan want;
    };
    // Nothing to show gives the default plan, widths included, even with 1200 available. In all
    // other rows the widths follow the rules tested above: 530 gives 530 and 340, and 350 gives
    // 350 for both.
    const Case cases[] = {
        {"nobody, no date, no switcher: no strip", {.available = 1200}, {}},
        {"the switcher alone",
         {.switcher = true, .available = 1200},
         {.shown = true, .switcher = true, .wideWidth = 520, .narrowWidth = 340}},
        {"someone shares a place, nothing pinned: the clocks button",
         {.people = 2, .candidates = 1, .available = 1200},
         {.shown = true,
          .tonight = true,
          .clockButton = true,
          .wideWidth = 520,
          .narrowWidth = 340}},
        {"two pinned: two cards",
         {.people = 3, .clockPeople = 2, .candidates = 3, .available = 1200},
         {.shown = true,
          .tonight = true,
          .clockButton = true,
          .clockCards = 2,
          .wideWidth = 520,
          .narrowWidth = 340}},
        {"three pinned: the group strip instead",
         {.people = 3, .clockPeople = 3, .candidates = 3, .available = 1200},
         {.shown = true,
          .tonight = true,
          .clockButton = true,
          .groupStrip = true,
          .wideWidth = 520,
          .narrowWidth = 340}},
        {"530 wide with a date and the nudge",
         {.people = 1,
          .nextDate = true,
          .clockPeople = 3,
          .candidates = 3,
          .nudge = true,
          .available = 530},
         {.shown = true,
          .tonight = true,
          .clockButton = true,
          .groupStrip = true,
          .nextDate = true,
          .nudge = true,
          .wideWidth = 530,
          .narrowWidth = 340}},
        {"350 wide: every card as wide as the page",
         {.people = 1, .nextDate = true, .clockPeople = 1, .candidates = 1, .available = 350},
         {.shown = true,
          .tonight = true,
          .clockButton = true,
          .clockCards = 1,
          .nextDate = true,
          .wideWidth = 350,
          .narrowWidth = 350}},
        {"a date alone",
         {.nextDate = true, .available = 1200},
         {.shown = true, .nextDate = true, .wideWidth = 520, .narrowWidth = 340}},
    };
    // Plans are compared whole, so a part that appears without being expected fails the row just
    // as a missing one does.
    for (const Case& c : cases)
        EXPECT_EQ(coupleStripPlan(c.in), c.want) << c.name;
}

} // namespace clock_rules_test
