/*
 * Pins the helpers that turn log data into what a viewer displays: the font, the local time
 * column, the field summary, the detail panel, copied text, level colours and filter choices. Each
 * test feeds input directly to free functions and compares the exact result, so no window is
 * needed.
 */
#include "core/log_view.h"
#include "support/qt_text.h"
#include "support/scoped_tz.h"

#include <gtest/gtest.h>

#include <string>

using namespace ombla;
using namespace ombla::logview;

namespace {

using ombla::test::s;

// The order of the built-in list decides, not that of the installed fonts: Courier New wins
// although it is installed last. Matching ignores case but returns the list's own spelling, and
// DejaVu Sans Mono is the answer when nothing matches.
TEST(LogView, MonoFontIsTheFirstInstalledOfTheList)
{
    const struct
    {
        QStringList installed;
        const char* picked;
    } cases[] = {
        {{"DejaVu Sans", "DejaVu Sans Mono", "Courier New"}, "Courier New"},
        {{"dejavu sans mono"}, "DejaVu Sans Mono"},
        {{"Menlo", "Consolas"}, "Consolas"},
        {{"Noto Sans"}, "DejaVu Sans Mono"},
        {{}, "DejaVu Sans Mono"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(pickMonoFont(c.installed)), c.picked) << s(c.installed.join(','));
    EXPECT_EQ(monoFontFallbacks().first(), QString(kMonoFont));
}

TEST(LogView, TimeColumnIsLocalTime)
{
    // Late evening in UTC, so a zone can change the date too: Kathmandu is 5:45 ahead, which makes
    // 23:05 into 04:50 on Mar 8. St. John's is 3:30 behind on this date, giving 19:35.
    const QDateTime at(QDate(2026, 3, 7), QTime(23, 5, 9, 42), Qt::UTC);
    const struct
    {
        const char* tz;
        const char* out;
    } cases[] = {
        {"UTC", "Mar 7 23:05:09.042"},
        {"Asia/Kathmandu", "Mar 8 04:50:09.042"},
        {"America/St_Johns", "Mar 7 19:35:09.042"},
    };
    for (const auto& c : cases) {
        test::ScopedTz tz(c.tz);
        EXPECT_EQ(s(timeText(at)), c.out) << c.tz;
    }
}

// In the summary, top-level strings appear without quotes and nested values as compact JSON.
// Anything but a non-empty object, such as an array or null, counts as having no fields.
TEST(LogView, FieldSummaryPanelAndCopyText)
{
    const struct
    {
        const char* fields;
        const char* summary;
        const char* panel;
    } cases[] = {
        {R"({"path":"/api/x y","status":503,"ms":12.5,"retry":true,"why":null})",
         "path=/api/x y  status=503  ms=12.5  retry=true  why=null",
         "{\n  \"path\": \"/api/x y\",\n  \"status\": 503,\n  \"ms\": 12.5,\n  \"retry\": true,\n"
         "  \"why\": null\n}"},
        {R"({"z":1,"a":{"n":"é"},"list":[1,"two"]})", R"(z=1  a={"n":"é"}  list=[1,"two"])",
         "{\n  \"z\": 1,\n  \"a\": {\n    \"n\": \"é\"\n  },\n  \"list\": [\n    1,\n    \"two\"\n"
         "  ]\n}"},
        {R"({})", "", "(no fields)"},
        {R"(null)", "", "(no fields)"},
        {R"([1,2])", "", "(no fields)"},
        {R"("text")", "", "(no fields)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        const Json fields = Json::parse(c.fields);
        EXPECT_EQ(s(fieldSummary(fields)), c.summary);
        EXPECT_EQ(s(fieldsText(fields)), c.panel);
        // An empty expected summary marks the rows without fields; for those, copying yields the
        // line alone, without the panel's "(no fields)" text.
        const bool any = std::string(c.summary) != "";
        EXPECT_EQ(hasFields(fields), any);
        EXPECT_EQ(s(copyLineText("the line", fields)),
                  any ? "the line\n" + std::string(c.panel) : "the line");
    }
}

// Colours match the exact lower-case name, so "Info" gets the same neutral colour as an unknown
// level, while the label simply upper-cases whatever it is given.
TEST(LogView, LevelsAndChoices)
{
    const struct
    {
        const char* level;
        QRgb color;
    } cases[] = {
        {"debug", 0xFF857B77}, {"info", 0xFF7FB2FF}, {"warn", 0xFFF5C518}, {"error", 0xFFFF5A5F},
        {"fatal", 0xFFB8AFAA}, {"Info", 0xFFB8AFAA}, {"", 0xFFB8AFAA},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(levelColor(c.level).rgba(), c.color) << c.level;
        EXPECT_EQ(levelLabel(c.level), QString(c.level).toUpper());
    }
    QStringList keys;
    for (const LevelChoice& choice : levelChoices())
        keys << choice.label + u':' + choiceKey("app", choice.value);
    EXPECT_EQ(s(keys.join(',')), "All:app-all,Debug:app-debug,Info and up:app-info,"
                                 "Warnings:app-warn,Errors:app-error");
}

} // namespace
