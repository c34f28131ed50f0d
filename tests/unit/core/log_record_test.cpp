// The record side of the log: line format, reading lines back, display
// lines and redaction.
#include "core/app_log.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

using namespace ombla;

namespace {
// Whole seconds scaled up, so a case adds its fraction directly: kDec14 + 5'000 is 5 ms past the
// second and prints as .005.
constexpr qint64 kDec14 = 1'797'208'266LL * 1'000'000; // 2026-12-14T00:31:06Z in µs
}

// The fraction has three digits when the microseconds make whole milliseconds and six otherwise:
// 123'000 prints .123, while 1 prints .000001. Each row also runs backwards through parseLogTime,
// so no precision may be lost in the text. For -1, rounding down gives second -1 with 999'999 µs
// left over, hence 23:59:59.999999 on the last day of 1969; rounding towards zero would leave a
// negative fraction.
TEST(LogRecordFormat, TimeTextKeepsMillisecondsOrMicroseconds)
{
    struct Case
    {
        qint64 us;
        const char* text;
    } cases[] = {
        {kDec14 + 123'456, "2026-12-14T00:31:06.123456Z"},
        {kDec14 + 123'000, "2026-12-14T00:31:06.123Z"},
        {kDec14, "2026-12-14T00:31:06.000Z"},
        {kDec14 + 1, "2026-12-14T00:31:06.000001Z"},
        // Before 1970 the division must round down, not towards zero.
        {-1, "1969-12-31T23:59:59.999999Z"},
        {-1000, "1969-12-31T23:59:59.999Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatLogTime(c.us), c.text) << c.us;
        EXPECT_EQ(parseLogTime(c.text), c.us) << c.text;
    }
}

// Compares whole dumped strings and not parsed values, because key order is part of the line
// format. With no fields set, the "fields" key is left out entirely instead of being written as an
// empty object.
TEST(LogRecordFormat, JsonLineHasFixedKeyOrderAndOmitsEmptyFields)
{
    LogRecord r;
    r.timeUs = kDec14 + 5'000;
    r.level = LogLevel::Warn;
    r.component = QStringLiteral("api");
    r.msg = QStringLiteral("slow \"answer\"");
    EXPECT_EQ(r.toJson().dump(), R"({"time":"2026-12-14T00:31:06.005Z","level":"warn",)"
                                 R"("component":"api","msg":"slow \"answer\""})");
    // "z" comes before "a" on purpose: a JSON type that sorts its keys would swap them and fail
    // the comparison below.
    r.fields = Json{{"z", 1}, {"a", 2.5}};
    EXPECT_EQ(r.toJson().dump(), R"({"time":"2026-12-14T00:31:06.005Z","level":"warn",)"
                                 R"("component":"api","msg":"slow \"answer\"",)"
                                 R"("fields":{"z":1,"a":2.5}})");

    // The round trip compares fields by their dump, so order and number form must survive as well
    // as the values.
    const auto back = LogRecord::fromJsonLine(QString::fromStdString(r.toJson().dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->timeUs, r.timeUs);
    EXPECT_EQ(back->level, LogLevel::Warn);
    EXPECT_EQ(back->component, r.component);
    EXPECT_EQ(back->msg, r.msg);
    EXPECT_EQ(back->fields.dump(), r.fields.dump());
}

// Only a readable time is required. A missing, numeric or impossible time (month 13), a top-level
// array, cut-off JSON and an empty line are all rejected. Otherwise gaps are filled: level becomes
// Info, component "app", msg empty and fields an empty object, which also replaces a "fields"
// value that is an array.
TEST(LogRecordFormat, ReadingLinesBack)
{
    const qint64 jan1 = 1'767'225'600'000'000; // 2026-01-01T00:00:00Z
    // Rejected rows give only the line and false; their other members are zero-initialised and
    // must not be compared.
    struct Case
    {
        const char* line;
        bool parses;
        qint64 us;
        LogLevel level;
        const char* component;
        const char* msg;
        const char* fields;
    } cases[] = {
        {R"({"time":"2026-01-01T00:00:00.000Z","level":"fatal","component":"c","msg":"m"})", true,
         jan1, LogLevel::Info, "c", "m", "{}"},
        {R"({"time":"2026-01-01T00:00:00Z","level":"error","msg":"m"})", true, jan1,
         LogLevel::Error, "app", "m", "{}"},
        // An offset is converted to UTC.
        {R"({"time":"2026-01-01T02:30:00+02:30","level":"debug"})", true, jan1, LogLevel::Debug,
         "app", "", "{}"},
        // Non-text members are read through their JSON text.
        {R"({"time":"2026-01-01T00:00:00Z","component":7,"msg":null,"fields":[1]})", true, jan1,
         LogLevel::Info, "7", "", "{}"},
        {R"({"time":"2026-01-01T00:00:00Z","level":"WARN","fields":{"k":"v"}})", true, jan1,
         LogLevel::Info, "app", "", R"({"k":"v"})"},
        {R"({"time":"yesterday","level":"info"})", false},
        {R"({"time":"2026-13-01T00:00:00Z"})", false},
        {R"({"time":1767225600000})", false},
        {R"({"level":"info","msg":"no time"})", false},
        {R"(["2026-01-01T00:00:00Z"])", false},
        {R"({"time":"2026-01-01T00:00:00Z")", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto r = LogRecord::fromJsonLine(QString::fromUtf8(c.line));
        // ASSERT and not EXPECT: if a row meant to be rejected did parse, the checks below would
        // run against its null pointers.
        ASSERT_EQ(r.has_value(), c.parses) << c.line;
        if (!r)
            continue;
        EXPECT_EQ(r->timeUs, c.us) << c.line;
        EXPECT_EQ(r->level, c.level) << c.line;
        EXPECT_EQ(r->component, QString::fromUtf8(c.component)) << c.line;
        EXPECT_EQ(r->msg, QString::fromUtf8(c.msg)) << c.line;
        EXPECT_EQ(r->fields.dump(), c.fields) << c.line;
    }
}

// Labels are padded to five characters, so INFO and WARN carry a trailing blank and whatever
// follows the level stays aligned. Parsing is exact and lenient at once: "Error" with a capital, a
// number or null is no failure but reads as Info.
TEST(LogRecordFormat, LevelsLabelsAndParsing)
{
    EXPECT_EQ(logLevel::label(LogLevel::Debug), QStringLiteral("DEBUG"));
    EXPECT_EQ(logLevel::label(LogLevel::Info), QStringLiteral("INFO "));
    EXPECT_EQ(logLevel::label(LogLevel::Warn), QStringLiteral("WARN "));
    EXPECT_EQ(logLevel::label(LogLevel::Error), QStringLiteral("ERROR"));
    EXPECT_EQ(logLevel::parse(Json("debug")), LogLevel::Debug);
    EXPECT_EQ(logLevel::parse(Json("error")), LogLevel::Error);
    EXPECT_EQ(logLevel::parse(Json("Error")), LogLevel::Info);
    EXPECT_EQ(logLevel::parse(Json(2)), LogLevel::Info);
    EXPECT_EQ(logLevel::parse(Json()), LogLevel::Info);
}

// Fields follow the message as key=value in insertion order. A text value is quoted only where
// needed: "user seek" has a blank and gets quotes, /x stays bare.
TEST(LogRecordFormat, DisplayLine)
{
    LogRecord r;
    r.timeUs = kDec14;
    r.level = LogLevel::Debug;
    r.component = QStringLiteral("sync");
    r.msg = QStringLiteral("drift");
    r.fields = Json{{"rate", 1.5}, {"why", "user seek"}};
    EXPECT_EQ(r.line(), QStringLiteral(R"(2026-12-14T00:31:06.000Z DEBUG [sync] drift)"
                                       R"( rate=1.500 why="user seek")"));

    r.level = LogLevel::Info;
    // The JSON number type picks the format: the integer 3 prints as is, while the floating-point
    // 2.0 gets three decimals. The list is first written as JSON, [1,"a b"], and that text is then
    // quoted, so its inner quotes come out escaped.
    r.fields = Json{{"n", 3},
                    {"whole", 2.0},
                    {"ok", true},
                    {"none", nullptr},
                    {"list", Json::array({1, "a b"})},
                    {"path", "/x"}};
    EXPECT_EQ(r.line(), QStringLiteral(R"(2026-12-14T00:31:06.000Z INFO  [sync] drift)"
                                       R"( n=3 whole=2.000 ok=true none=null list="[1,\"a b\"]")"
                                       R"( path=/x)"));
}

// Only the secret value is replaced; the key, its letter case and the blanks after "bearer" stay
// as they were. A query value ends at &, a quote or a blank, so the text behind it survives. The
// parameter name must match as a whole, which is why keyboard and monkey are left alone although
// both contain "key", and an empty value stays empty.
TEST(LogRedaction, Texts)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Authorization: Bearer abc.def", "Authorization: Bearer [redacted]"},
        {"bearer\t\t x/y+z=", "bearer\t\t [redacted]"},
        {"GET /api/items?api_key=k1&page=2", "GET /api/items?api_key=[redacted]&page=2"},
        {"/x?keyboard=1&monkey=2", "/x?keyboard=1&monkey=2"},
        {"/a?TOKEN=abc\"rest", "/a?TOKEN=[redacted]\"rest"},
        {"/a?x=1&code=9 then ?secret=s&password=p", "/a?x=1&code=[redacted] then "
                                                    "?secret=[redacted]&password=[redacted]"},
        {"/a?access_token=&b=1", "/a?access_token=&b=1"},
        {"plain words", "plain words"},
    };
    for (const auto& c : cases) {
        // Both overloads, QString and std::string, must follow the same rule, so every row goes
        // through each.
        EXPECT_EQ(redactText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(redactText(std::string(c.in)), c.out) << c.in;
    }
}

// Two rules meet here. A sensitive key loses its whole value whatever the type: the number 42, the
// object under X-Api-Key and the list under user_password_hint each become one string, with
// nothing inside them kept. Under other keys the walk goes on into objects and arrays, and strings
// found there get the text rule, so "/a?token=t1" in the list loses only its token.
TEST(LogRedaction, FieldsAtAnyDepthKeepOrderAndTypes)
{
    const Json in = Json::parse(R"({
        "Authorization": 42,
        "note": "Bearer abc",
        "count": 7, "ok": true, "nothing": null, "ratio": 0.5,
        "headers": {"X-Api-Key": {"deep": 1}, "accept": "json", "PrivateKey": "k"},
        "urls": ["/a?token=t1", {"cookie": "c"}, 3],
        "user_password_hint": ["x"]
    })");
    const Json want = Json::parse(R"({
        "Authorization": "[redacted]",
        "note": "Bearer [redacted]",
        "count": 7, "ok": true, "nothing": null, "ratio": 0.5,
        "headers": {"X-Api-Key": "[redacted]", "accept": "json", "PrivateKey": "[redacted]"},
        "urls": ["/a?token=[redacted]", {"cookie": "[redacted]"}, 3],
        "user_password_hint": "[redacted]"
    })");
    // Comparing dumps also catches reordered keys or a 7 that turned into "7".
    EXPECT_EQ(redactFields(in).dump(), want.dump());
}
