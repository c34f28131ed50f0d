// The server settings page's rules: what each row sends (only the changed
// keys, whole numbers as whole numbers), what it refuses, the window's
// times, and the usage report's prompt, switch and history lines.
#include "api/api_exception.h"
#include "support/scoped_tz.h"
#include "ui/admin/admin_settings_rules.h"

#include <gtest/gtest.h>

namespace ombla {
namespace settings_rules_unit {

// Comparing the dumped text also checks what a comparison of values could let pass: the order of
// the keys, and that a whole number is written as 3 and not as 3.0. A refused input reads "none".
std::string dumped(const std::optional<Json>& j)
{
    return j ? j->dump() : "none";
}

TEST(AdminSettingsRules, NumberRowsSendWholeNumbersOfZeroOrMore)
{
    struct Case
    {
        const char* text;
        const char* sent;
    };
    // Spaces around the number are trimmed, then only digits may remain. That refuses "+3" and
    // "1e3", which common number parsers accept, and the twenty nines, which exceed even an
    // unsigned 64-bit integer. Zero is a value like others, while an empty field is refused and
    // not read as 0.
    const Case cases[] = {
        {"0", R"({"upload_cap_mbps":0})"},
        {"3", R"({"upload_cap_mbps":3})"},
        {" 12 ", R"({"upload_cap_mbps":12})"},
        {"-1", "none"},
        {"1.5", "none"},
        {"", "none"},
        {"   ", "none"},
        {"abc", "none"},
        {"+3", "none"},
        {"1e3", "none"},
        {"3 4", "none"},
        {"99999999999999999999", "none"},
        // Digits of another script are not the ASCII digits the server reads.
        {"\u0663", "none"},
    };
    for (const auto& c : cases) {
        // Adds the case to each failure message inside the loop, as one assertion serves the whole
        // table.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            dumped(numberRowPatch(QStringLiteral("upload_cap_mbps"), QString::fromUtf8(c.text))),
            c.sent);
    }
    // The cap the server keeps as 2.6 shows as 3, and saving what is shown
    // sends the whole number.
    EXPECT_EQ(settingsShownNumber(2.6), 3);
    // Together with 2.6 giving 3, this shows rounding to the nearest whole number, neither cutting
    // off nor always rounding up.
    EXPECT_EQ(settingsShownNumber(2.4), 2);
    EXPECT_EQ(dumped(numberRowPatch(QStringLiteral("upload_cap_mbps"),
                                    QString::number(settingsShownNumber(2.6)))),
              R"({"upload_cap_mbps":3})");
}

TEST(AdminSettingsRules, TextRowsTrimAndClearWithNull)
{
    // Unlike numberRowPatch, a text row always has something to send: blank text is a request to
    // clear the setting, so it becomes null under the same key.
    EXPECT_EQ(textRowPatch(QStringLiteral("server_name"), QStringLiteral("  Home  ")).dump(),
              R"({"server_name":"Home"})");
    EXPECT_EQ(textRowPatch(QStringLiteral("server_name"), QString()).dump(),
              R"({"server_name":null})");
    EXPECT_EQ(textRowPatch(QStringLiteral("server_icon"), QStringLiteral(" \t ")).dump(),
              R"({"server_icon":null})");
}

TEST(AdminSettingsRules, LengthLimitCountsCharactersAndNeverSplitsOne)
{
    // A QString counts UTF-16 units, so size() gives 2 for this one character. The cases use it to
    // tell a limit in characters from a limit in units.
    const QString popcorn = QString::fromUtf8("🍿"); // two UTF-16 units
    struct Case
    {
        const char* name;
        QString text;
        int max;
        QString kept;
    };
    // Four emoji are 8 units but 4 characters, well within 8. Nine are 18 units and are cut to
    // eight characters, 16 units. In the last case the emoji is the eighth character with a limit
    // of 7, so both of its halves go.
    const Case cases[] = {
        {"short enough", QStringLiteral("abc"), 8, QStringLiteral("abc")},
        {"cut at the limit", QStringLiteral("abcdefghij"), 8, QStringLiteral("abcdefgh")},
        {"four emoji in eight", popcorn.repeated(4), 8, popcorn.repeated(4)},
        {"nine emoji keep eight", popcorn.repeated(9), 8, popcorn.repeated(8)},
        {"a half is never kept alone", QStringLiteral("abcdefg") + popcorn, 7,
         QStringLiteral("abcdefg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clipToCharacters(c.text, c.max), c.kept);
    }
}

TEST(AdminSettingsRules, WindowTimes)
{
    struct Case
    {
        const char* text;
        bool ok;
    };
    // The form is exactly two digits, a colon and two digits, from 00:00 to 23:59, and nothing is
    // trimmed. The trailing newline has a case of its own because a dollar sign in a regular
    // expression commonly matches before a final newline too. Digits of other scripts are refused
    // as in the number rows.
    const Case cases[] = {
        {"00:00", true},
        {"23:59", true},
        {"01:00", true},
        {"1:00", false},
        {"24:00", false},
        {"12:60", false},
        {" 01:00", false},
        {"01:00 ", false},
        {"01:00\n", false},
        {"0100", false},
        {"01-00", false},
        {"", false},
        {"\u0660\u0661:\u0660\u0660", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isWindowTime(QString::fromUtf8(c.text)), c.ok);
    }
}

TEST(AdminSettingsRules, WindowRowStartsAndSends)
{
    // Settings without a window still fill the fields, with 01:00 to 07:00, so switching the
    // window on at once has times to send.
    models::AdminSettings none;
    const WindowFields fallback = windowFieldsOf(none);
    EXPECT_EQ(fallback.start, u"01:00");
    EXPECT_EQ(fallback.end, u"07:00");
    models::AdminSettings set;
    // The start is later than the end, a window across midnight, and both times come back as
    // stored, neither swapped nor replaced by the fallback.
    set.uncappedStart = QStringLiteral("22:30");
    set.uncappedEnd = QStringLiteral("06:15");
    EXPECT_EQ(windowFieldsOf(set).start, u"22:30");
    EXPECT_EQ(windowFieldsOf(set).end, u"06:15");

    // The switch sends the fields as they stand; "Save" only checked ones.
    EXPECT_EQ(windowSwitchPatch(true, fallback.start, fallback.end).dump(),
              R"({"uncapped_window":{"start":"01:00","end":"07:00"}})");
    // Switched off, the times are ignored and the whole window is sent as null.
    EXPECT_EQ(windowSwitchPatch(false, fallback.start, fallback.end).dump(),
              R"({"uncapped_window":null})");
    EXPECT_EQ(dumped(windowSavePatch(QStringLiteral("00:00"), QStringLiteral("23:59"))),
              R"({"uncapped_window":{"start":"00:00","end":"23:59"}})");
    // One bad time refuses the whole save, on either side: the start lacks its leading zero here,
    // and the end is past 23:59 in the next check.
    EXPECT_EQ(dumped(windowSavePatch(QStringLiteral("1:00"), QStringLiteral("07:00"))), "none");
    EXPECT_EQ(dumped(windowSavePatch(QStringLiteral("01:00"), QStringLiteral("24:00"))), "none");
}

TEST(AdminSettingsRules, KeysFeaturesAndTheDirectory)
{
    EXPECT_EQ(dumped(keyRowPatch(QStringLiteral("tmdb_api_key"), QStringLiteral("  k-1 "))),
              R"({"tmdb_api_key":"k-1"})");
    // A blank key sends nothing, where a blank text row would send null. Saving an empty field
    // therefore can't wipe the key the server holds.
    EXPECT_EQ(dumped(keyRowPatch(QStringLiteral("tmdb_api_key"), QStringLiteral("   "))), "none");
    EXPECT_EQ(keySavedText(QStringLiteral("OMDb")), u"OMDb key saved");
    EXPECT_EQ(featurePatch(QStringLiteral("badges"), false).dump(),
              R"({"features":{"badges":false}})");
    // The directory setting travels as the words "on" and "off", not as a boolean like the
    // features above.
    EXPECT_EQ(directoryPatch(true).dump(), R"({"people_directory":"on"})");
    EXPECT_EQ(directoryPatch(false).dump(), R"({"people_directory":"off"})");
    EXPECT_EQ(accessRequestsSubtitle(false), u"Only the owner can change this.");
}

TEST(AdminSettingsRules, UsagePromptAndSwitch)
{
    // Each variant changes one thing from the last: a pending prompt, the same prompt on a server
    // that can't send, and plain defaults, which have no prompt pending.
    models::AdminSettings asking;
    asking.usageStatsPrompt = true;
    models::AdminSettings unable = asking;
    unable.usageStatsAvailable = false;
    models::AdminSettings answered;
    struct Case
    {
        const char* name;
        bool owner;
        std::optional<models::AdminSettings> settings;
        bool shown;
    };
    // The prompt needs all of it at once: the owner, settings that have been read, a question
    // still open and a server able to send. Each of the later rows takes away one of these.
    const Case cases[] = {
        {"the owner, asked", true, asking, true},
        {"another admin", false, asking, false},
        {"not read yet", true, std::nullopt, false},
        {"the server cannot send", true, unable, false},
        {"answered", true, answered, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(usagePromptShown(c.owner, c.settings), c.shown);
    }

    models::AdminSettings on;
    on.shareUsageStats = true;
    models::AdminSettings onButUnable = on;
    onButUnable.usageStatsAvailable = false;
    EXPECT_TRUE(usageSwitchOn(on));
    // The stored choice is still true here, so the switch shows what really happens and not what
    // was chosen. It is also locked, even for the owner.
    EXPECT_FALSE(usageSwitchOn(onButUnable)) << "off while the server cannot send";
    EXPECT_FALSE(usageSwitchEnabled(true, onButUnable));
    EXPECT_FALSE(usageSwitchEnabled(false, on));
    EXPECT_TRUE(usageSwitchEnabled(true, on));
    // The arguments are whether the viewer is the owner and whether the server can send. The last
    // check passes false for both and gets the server's reason, so that one wins over the owner
    // notice.
    EXPECT_TRUE(usageSwitchSubtitle(false, true).endsWith(u" Only the owner can change this."));
    EXPECT_TRUE(usageSwitchSubtitle(true, true).endsWith(u"sending stops right away."));
    EXPECT_EQ(usageSwitchSubtitle(false, false),
              u"Sending is turned off on this server (OMBLA_METRICS_URL is empty).");
}

TEST(AdminSettingsRules, UsageHistoryLinesInLocalTime)
{
    // The lines are in local time, so the zone is fixed before they are made. Kolkata is 5:30
    // ahead of UTC, so 03:35 must read 9:05, and a conversion that handled only whole hours would
    // show.
    test::ScopedTz zone("Asia/Kolkata");
    const std::optional<QDateTime> at =
        QDateTime(QDate(2026, 3, 2), QTime(3, 35), Qt::UTC); // 09:05 in Kolkata
    auto send = [&](const char* status, std::optional<qint64> code, std::optional<QString> error,
                    std::optional<QDateTime> when) {
        models::UsageStatsSend s;
        s.at = when;
        s.status = QString::fromUtf8(status);
        s.code = code;
        s.error = std::move(error);
        return s;
    };
    struct Case
    {
        const char* name;
        models::UsageStatsSend send;
        const char* line;
    };
    // A failure's brackets hold the error text if there is one, otherwise the code, and with
    // neither they go away. The status "error" also reads "Failed", and the code 200 of a sent
    // report isn't shown. Eight hours after 9:05 is 17:05, written 5:05 PM.
    const Case cases[] = {
        {"sent", send("sent", 200, std::nullopt, at), "2 Mar 2026, 9:05 AM · Sent"},
        {"error and code", send("failed", 503, QStringLiteral("the service is down"), at),
         "2 Mar 2026, 9:05 AM · Failed (the service is down)"},
        {"code alone", send("failed", 503, std::nullopt, at), "2 Mar 2026, 9:05 AM · Failed (503)"},
        {"neither", send("error", std::nullopt, std::nullopt, at), "2 Mar 2026, 9:05 AM · Failed"},
        {"no time", send("sent", std::nullopt, std::nullopt, std::nullopt), "Unknown time · Sent"},
        {"afternoon", send("sent", std::nullopt, std::nullopt, at->addSecs(8 * 3600)),
         "2 Mar 2026, 5:05 PM · Sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(usageSendLine(c.send), QString::fromUtf8(c.line));
    }
}

TEST(AdminSettingsRules, PreviewKeepsTheServersOrderAndFailuresTheirForm)
{
    // Both levels are out of alphabetical order, zeta before alpha and b before a, so an object
    // type that sorts its keys would fail here.
    const Json preview = Json::parse(R"({"zeta":1,"alpha":{"b":[1,2],"a":"x"}})");
    EXPECT_EQ(usagePreviewText(preview),
              "{\n  \"zeta\": 1,\n  \"alpha\": {\n    \"b\": [\n      1,\n      2\n    ],\n"
              "    \"a\": \"x\"\n  }\n}");
    // The two kinds of failure differ: an ApiException gives its status, code and message in a
    // fixed form, other standard exceptions only their what() text.
    EXPECT_EQ(failureTextForm(std::make_exception_ptr(
                  ApiException(503, QStringLiteral("unavailable"), QStringLiteral("Down.")))),
              u"ApiException(503 unavailable: Down.)");
    EXPECT_EQ(failureTextForm(std::make_exception_ptr(std::runtime_error("disk full"))),
              u"disk full");
}

} // namespace settings_rules_unit
} // namespace ombla
