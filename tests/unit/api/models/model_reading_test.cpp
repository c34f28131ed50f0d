/*
 * Pins down the shared readers and writers for single JSON values. The lenient readers return an
 * empty optional, a default or an empty list when a value has the wrong type, while the strict
 * ones on Fields throw ModelReadError. The tests go from numbers, texts, flags and dates to lists,
 * strict fields and enums, then turn to writing and the clock. Tests whose result depends on local
 * time or the current moment first install a fixed time zone or a virtual scheduler, which lasts
 * for their scope.
 */
#include "api/models/model_reading.h"

#include "core/scheduler.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;
using ombla::test::utc;

namespace {

// JSON text has no spelling for NaN or infinity, so the cases put these into Json values straight
// from C++.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// A field looked up in an object, so "absent" is a real missing key.
const Json& field(const Json& object, const char* key)
{
    // Hands back a reference that may point into the object, so with a temporary it must be used
    // within the same expression, as the absent-key check does.
    return json::member(object, key);
}

TEST(ModelReading, WholeNumber)
{
    struct Case
    {
        const char* name;
        Json value;
        std::optional<qint64> expected;
    };
    // Numbers are cut toward zero, but text must be a plain decimal integer, apart from
    // surrounding spaces and a sign: 12.9 gives 12 while "12.5" gives nothing. Anything beyond 64
    // bits is refused, not clamped. The largest value guards against a detour through double,
    // which cannot hold 2^63 - 1 and would round it up to 2^63, out of range.
    const Case cases[] = {
        {"number", 12, 12},
        {"real truncates", 12.9, 12},
        {"negative real toward zero", -12.9, -12},
        {"numeric text", "12", 12},
        {"text with spaces", "  12 ", 12},
        {"signed text", "-7", -7},
        {"plus sign", "+7", 7},
        {"real text", "12.5", std::nullopt},
        {"empty text", "", std::nullopt},
        {"sign alone", "-", std::nullopt},
        {"word", "twelve", std::nullopt},
        {"hex text", "0x1F", std::nullopt},
        {"exponent text", "1e3", std::nullopt},
        {"text past 64 bits", "99999999999999999999", std::nullopt},
        {"true", true, std::nullopt},
        {"null", nullptr, std::nullopt},
        {"list", Json::array({1}), std::nullopt},
        {"NaN", nan, std::nullopt},
        {"infinity", -inf, std::nullopt},
        {"1e300", 1e300, std::nullopt},
        {"largest", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reading::whole(c.value), c.expected) << c.name;
    EXPECT_EQ(reading::whole(field(js(R"({"x":1})"), "id")), std::nullopt) << "absent key";
}

TEST(ModelReading, RealNumber)
{
    struct Case
    {
        const char* name;
        Json value;
        std::optional<double> expected;
    };
    // Text may use an exponent or a leading point here, which the whole-number reader refuses. The
    // result must be finite, so spelled-out NaN and infinity are rejected, as is "1e400", which
    // overflows a double.
    const Case cases[] = {
        {"real", 7.5, 7.5},
        {"integer widens", 8, 8.0},
        {"text", "7.5", 7.5},
        {"text with exponent and spaces", " -1.5e3 ", -1500.0},
        {"leading point", ".5", 0.5},
        {"whole text", "12", 12.0},
        {"empty text", "", std::nullopt},
        {"NaN text", "NaN", std::nullopt},
        {"infinity text", "Infinity", std::nullopt},
        {"inf text", "inf", std::nullopt},
        {"hex text", "0x10", std::nullopt},
        {"overflowing text", "1e400", std::nullopt},
        {"NaN", nan, std::nullopt},
        {"infinity", inf, std::nullopt},
        {"1e300 stays", 1e300, 1e300},
        {"true", true, std::nullopt},
        {"null", nullptr, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reading::real(c.value), c.expected) << c.name;
}

TEST(ModelReading, TextsAndPrintedText)
{
    struct Case
    {
        const char* name;
        Json value;
        // Three readings of the same value: strings only, strings with at least one character, and
        // any scalar but null as printed text.
        std::optional<QString> text, nonEmpty, printed;
    };
    // Reals come from parsed text so 7.0 keeps its printed form.
    const Json doc = js(R"({"seven":7,"sevenReal":7.0,"sevenHalf":7.5})");
    // Only the printed reading accepts numbers and booleans. A single space counts as non-empty,
    // so nothing is trimmed.
    const Case cases[] = {
        {"text", "abc", "abc", "abc", "abc"},
        {"empty text", "", "", std::nullopt, ""},
        {"blank is a character", " ", " ", " ", " "},
        {"integer", doc["seven"], std::nullopt, std::nullopt, "7"},
        {"real with zero fraction", doc["sevenReal"], std::nullopt, std::nullopt, "7.0"},
        {"real", doc["sevenHalf"], std::nullopt, std::nullopt, "7.5"},
        {"true", true, std::nullopt, std::nullopt, "true"},
        {"null", nullptr, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reading::text(c.value), c.text) << c.name;
        EXPECT_EQ(reading::nonEmptyText(c.value), c.nonEmpty) << c.name;
        EXPECT_EQ(reading::printedText(c.value), c.printed) << c.name;
    }
    // Combines the two rules: numbers are printed, but an empty string still counts as no value.
    EXPECT_EQ(reading::printedNonEmpty(Json("")), std::nullopt);
    EXPECT_EQ(reading::printedNonEmpty(Json(5)), QString("5"));
}

TEST(ModelReading, Flags)
{
    struct Case
    {
        const char* name;
        Json value;
        // The second column is the result with a default of true, which shows whether the reader
        // used the value or fell back.
        bool flag, flagOrTrue;
    };
    // Only real JSON booleans count. The number 1 and the text "true" are not converted: they read
    // as false, or as the default when one is given. A real false is kept even when the default is
    // true.
    const Case cases[] = {
        {"true", true, true, true},       {"false", false, false, false},
        {"the number 1", 1, false, true}, {"the text true", "true", false, true},
        {"null", nullptr, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reading::flag(c.value), c.flag) << c.name;
        EXPECT_EQ(reading::flagOr(c.value, true), c.flagOrTrue) << c.name;
    }
}

TEST(ModelReading, DateTimes)
{
    // Berlin is an hour ahead of UTC in March, so local and UTC readings of
    // the same wall time differ.
    ombla::test::ScopedTimeZone zone("Europe/Berlin");
    // Has to be built after the zone is set, since Qt::LocalTime is resolved against the zone in
    // force.
    const QDateTime localMidnight(QDate(2024, 3, 5), QTime(0, 0), Qt::LocalTime);
    struct Case
    {
        const char* name;
        Json value;
        std::optional<QDateTime> expected;
    };
    // Text without a zone is local time, so 10:00 in Berlin becomes 9:00 UTC. An offset is
    // subtracted: 10:20:30 at -0130 is 11:50:30 UTC. Digits past the millisecond are cut, leaving
    // 123 from .123456. A number is not taken as a timestamp.
    const Case cases[] = {
        {"bare date is local midnight", "2024-03-05", localMidnight},
        {"dash-less date", "20240305", localMidnight},
        {"Z is UTC", "2024-03-05T10:20:30Z", utc(2024, 3, 5, 10, 20, 30)},
        {"space instead of T", "2024-03-05 10:20:30Z", utc(2024, 3, 5, 10, 20, 30)},
        {"fraction", "2024-03-05T10:20:30.5Z", utc(2024, 3, 5, 10, 20, 30, 500)},
        {"microseconds keep milliseconds", "2024-03-05T10:20:30.123456Z",
         utc(2024, 3, 5, 10, 20, 30, 123)},
        {"offset with colon", "2024-03-05T10:20:30+02:00", utc(2024, 3, 5, 8, 20, 30)},
        {"offset without colon", "2024-03-05T10:20:30-0130", utc(2024, 3, 5, 11, 50, 30)},
        {"dash-less date-time", "20240305T102030Z", utc(2024, 3, 5, 10, 20, 30)},
        {"local date-time", "2024-03-05T10:00:00", utc(2024, 3, 5, 9, 0, 0)},
        {"month 13", "2024-13-01", std::nullopt},
        {"25 o'clock", "2024-03-05T25:00:00Z", std::nullopt},
        {"word", "yesterday", std::nullopt},
        {"empty", "", std::nullopt},
        {"number", 1709600000, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = reading::dateTime(c.value);
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // QDateTime equality compares instants and ignores the time spec, so the table cannot catch a
    // wrong one. A bare date stays local, while text with an offset comes back as UTC even when
    // the offset equals the local one.
    EXPECT_EQ(reading::dateTime(Json("2024-03-05"))->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(reading::dateTime(Json("2024-03-05T00:00:00+01:00"))->timeSpec(), Qt::UTC);
}

TEST(ModelReading, ListsSkipTheWrongKind)
{
    // Each reader picks its own kind and keeps the order. 13.7 is cut to 13 in both number lists,
    // and 1e300 is left out because it does not fit in 64 bits.
    const Json mixed = js(R"([{"id":1}, 12, 13.7, "14", "a", null, 1e300, {"id":2}])");
    EXPECT_EQ(reading::objects(mixed).size(), 2u);
    EXPECT_EQ(reading::texts(mixed), QStringList({"14", "a"}));
    EXPECT_EQ(reading::numberElements(mixed), QList<qint64>({12, 13}))
        << "numeric strings and out-of-range numbers are skipped";
    EXPECT_EQ(reading::wholeElements(mixed), QList<qint64>({12, 13, 14}))
        << "the whole-number reading takes numeric strings";
    // For a value that is no list, wholeElements returns no value at all, so callers can tell it
    // from an empty list; the other three just return empty.
    for (const Json& notList : {Json("x"), Json::object(), Json(nullptr)}) {
        EXPECT_TRUE(reading::objects(notList).empty());
        EXPECT_TRUE(reading::texts(notList).isEmpty());
        EXPECT_TRUE(reading::numberElements(notList).isEmpty());
        EXPECT_EQ(reading::wholeElements(notList), std::nullopt);
    }
    // A value of the wrong type becomes an empty object, so fields can still be looked up in the
    // result.
    EXPECT_TRUE(reading::object(Json::array()).is_object());
}

TEST(ModelReading, StrictReadingsRejectOtherTypes)
{
    // Missing and null keys count as no value, while a present value of the wrong type throws. The
    // text "12" is therefore refused as a number, although the lenient reader accepts it. Dates
    // are strict only about being text: "soon" is a string and reads as none, but a list throws.
    const Json doc = js(R"({"n":12.9,"s":"12","d":"2024-03-05T00:00:00Z","bad":"soon","b":true,
                            "null":null,"list":[1]})");
    const reading::Fields f(doc);
    EXPECT_EQ(f.strictWhole("n"), 12);
    EXPECT_EQ(f.strictWhole("missing"), std::nullopt);
    EXPECT_EQ(f.strictWhole("null"), std::nullopt);
    EXPECT_THROW(f.strictWhole("s"), ModelReadError);
    EXPECT_EQ(f.strictText("s"), QString("12"));
    EXPECT_THROW(f.strictText("n"), ModelReadError);
    EXPECT_EQ(f.strictDateTime("d"), utc(2024, 3, 5));
    EXPECT_EQ(f.strictDateTime("bad"), std::nullopt) << "a string that does not parse is none";
    EXPECT_THROW(f.strictDateTime("list"), ModelReadError);
    EXPECT_EQ(f.strictFlag("b"), true);
    EXPECT_THROW(f.strictFlag("s"), ModelReadError);
    // The throw itself is already asserted above; this block catches it again only to check that
    // the message names the offending key.
    try {
        f.strictWhole("s");
    } catch (const ModelReadError& e) {
        EXPECT_NE(std::string(e.what()).find("s should be a number"), std::string::npos);
    }
}

// dim is left out of the wire table on purpose, to test a value that has no name.
enum class Shade { light, dark, dim };
// The template numbers are the counts of names and aliases. The initialisers are the names, then
// the fallback, then the aliases. An alias is only read: "night" parses to dark, but dark is
// written as "dark".
constexpr WireEnum<Shade, 2, 1> shadeWire{
    {{{Shade::light, "light"}, {Shade::dark, "dark"}}},
    Shade::light,
    {{{"night", Shade::dark}}},
};

TEST(ModelReading, EnumsByWireNameWithAliasAndFallback)
{
    struct Case
    {
        const char* name;
        Json value;
        Shade expected;
    };
    // Whatever matches no name or alias exactly becomes the fallback, light. That includes "dim",
    // which is an enumerator but has no wire name.
    const Case cases[] = {
        {"wire name", "dark", Shade::dark},     {"alias", "night", Shade::dark},
        {"case matters", "Dark", Shade::light}, {"unknown word", "dim", Shade::light},
        {"not text", 1, Shade::light},          {"null", nullptr, Shade::light},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shadeWire.parse(c.value), c.expected) << c.name;
    EXPECT_EQ(shadeWire.parse(std::optional<QString>()), Shade::light);
    EXPECT_EQ(shadeWire.wire(Shade::dark), "dark");
    EXPECT_EQ(shadeWire.wire(Shade::dim), "") << "a value without a wire name writes nothing";
}

TEST(ModelWriting, UtcIsoTextAndOptionalKeys)
{
    ombla::test::ScopedTimeZone zone("Europe/Berlin");
    // 10:00 in Berlin is 9:00 UTC, and the 7 milliseconds check that the fraction is padded to
    // three digits.
    const QDateTime local(QDate(2024, 3, 5), QTime(10, 0, 0, 7), Qt::LocalTime);
    EXPECT_EQ(writing::utcIsoText(local), "2024-03-05T09:00:00.007Z");
    EXPECT_EQ(writing::utcIsoText(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)),
              "1970-01-01T00:00:00.000Z");
    // Microseconds are written with three decimals when they are whole milliseconds and with six
    // otherwise, so no digits are lost.
    EXPECT_EQ(writing::utcIsoTextUs(1'709'632'800'123'000), "2024-03-05T10:00:00.123Z");
    EXPECT_EQ(writing::utcIsoTextUs(1'709'632'800'123'456), "2024-03-05T10:00:00.123456Z");
    // Before 1970 the split into seconds and fraction must round down: -1 is second -1 plus 999999
    // microseconds. Rounding toward zero would give second 0 with a negative fraction.
    EXPECT_EQ(writing::utcIsoTextUs(-1), "1969-12-31T23:59:59.999999Z");

    // The two helpers treat an empty optional differently: putOptional leaves the key out, so
    // "year" does not appear, while nullable writes an explicit null for "avatar".
    Json out = Json::object();
    writing::putOptional(out, "year", std::optional<qint64>());
    writing::putOptional(out, "at", std::optional<QDateTime>(utc(2024, 1, 2)));
    out["avatar"] = writing::nullable(std::optional<QString>());
    EXPECT_EQ(json::dump(out), R"({"at":"2024-01-02T00:00:00.000Z","avatar":null})");
}

TEST(ModelReading, ReadingMomentFollowsTheSchedulerClock)
{
    ScopedVirtualScheduler clock(1'709'632'800'000);
    EXPECT_EQ(readingMomentUtc(), utc(2024, 3, 5, 10));
    // The clock moves only when told to, so 1500 milliseconds must show up as exactly 1.5 seconds.
    clock->advance(1500);
    EXPECT_EQ(readingMomentUtc(), utc(2024, 3, 5, 10, 0, 1, 500));
}

} // namespace
