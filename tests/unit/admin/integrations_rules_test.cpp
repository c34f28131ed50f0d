// What the Integrations page sends: the connection save and test bodies
// with their key order and trimming, the profile body by service, and the
// mail form's body; and the texts a reply or a saved state gives.
#include "ui/admin/integrations_rules.h"

#include <gtest/gtest.h>

namespace ombla {
namespace integrations_rules_unit {

// Bodies are compared as text, so the order of the keys counts along with their values.
std::string dumped(const Json& j)
{
    return j.dump();
}

// Sets only the address and whether a key is held. ok and error stay at their defaults, so a test
// adds just the state it needs.
models::ArrConnection savedWithKey(bool keySet)
{
    models::ArrConnection c;
    c.baseUrl = QStringLiteral("http://10.0.0.2:7878");
    c.apiKeySet = keySet;
    return c;
}

// A save and a test are built from the same edits but treat gaps differently: the save always
// carries the address, the switch, the web address and the mappings, while the test leaves out
// whatever is blank.
TEST(IntegrationsRules, ArrSaveAndTestBodies)
{
    struct Case
    {
        const char* name;
        ArrEdits edits;
        const char* save;
        const char* test;
    };
    // The edits are filled by position, so the rows depend on the order of the fields in ArrEdits:
    // address, key, web address, switch, mappings. A blank key is left out of the save, whereas a
    // blank web address goes as null and clears it. A mapping needs both paths after trimming, so
    // of the first row's three only one remains.
    const Case cases[] = {
        {"trimmed, key typed, complete rows only",
         {QStringLiteral(" http://10.0.0.2:7878 "),
          QStringLiteral(" k3y "),
          QStringLiteral(" https://r.home "),
          false,
          {{QStringLiteral(" /movies "), QStringLiteral(" /media/movies ")},
           {QStringLiteral("/half"), QStringLiteral("  ")},
           {QString(), QStringLiteral("/only-server")}}},
         R"({"base_url":"http://10.0.0.2:7878","api_key":"k3y","enabled":false,"web_url":"https://r.home","path_mappings":[{"arr_path":"/movies","server_path":"/media/movies"}]})",
         R"({"base_url":"http://10.0.0.2:7878","api_key":"k3y"})"},
        {"no key typed, empty web, no complete row",
         {QStringLiteral("http://h:1"),
          QStringLiteral("   "),
          QStringLiteral("  "),
          true,
          {{QStringLiteral("/a"), QString()}}},
         R"({"base_url":"http://h:1","enabled":true,"web_url":null,"path_mappings":[]})",
         R"({"base_url":"http://h:1"})"},
        {"nothing typed",
         {},
         R"({"base_url":"","enabled":true,"web_url":null,"path_mappings":[]})",
         "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dumped(arrSaveBody(c.edits)), c.save);
        EXPECT_EQ(dumped(arrTestBody(c.edits)), c.test);
    }
}

TEST(IntegrationsRules, ArrSaveNeedsAnAddressAndAKeySomewhere)
{
    const QString address = QStringLiteral("Enter the address the server uses to reach it.");
    struct Case
    {
        const char* name;
        QString service;
        QString url;
        QString key;
        std::optional<models::ArrConnection> saved;
        std::optional<QString> problem;
    };
    // The address is checked before the key, so one problem is shown at a time. A key may be typed
    // now or already be held by the server; a connection saved without one counts the same as no
    // connection. A typed key of spaces is no key.
    const Case cases[] = {
        {"empty address wins over empty key",
         QStringLiteral("radarr"),
         QStringLiteral("  "),
         {},
         std::nullopt,
         address},
        {"no connection, no key", QStringLiteral("sonarr"), QStringLiteral("http://h"),
         QStringLiteral(" "), std::nullopt,
         QStringLiteral("Enter its API key (Settings → General in Sonarr).")},
        {"saved without a key",
         QStringLiteral("radarr"),
         QStringLiteral("http://h"),
         {},
         savedWithKey(false),
         QStringLiteral("Enter its API key (Settings → General in Radarr).")},
        {"the server holds a key",
         QStringLiteral("radarr"),
         QStringLiteral("http://h"),
         {},
         savedWithKey(true),
         std::nullopt},
        {"a typed key", QStringLiteral("radarr"), QStringLiteral("http://h"), QStringLiteral("k"),
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArrEdits e;
        e.url = c.url;
        e.key = c.key;
        EXPECT_EQ(arrSaveProblem(c.service, e, c.saved), c.problem);
    }
}

TEST(IntegrationsRules, ArrStatusAndTestTexts)
{
    models::ArrConnection ok = savedWithKey(true);
    ok.ok = true;
    ok.version = QStringLiteral("5.2.6");
    models::ArrConnection okNoVersion = savedWithKey(true);
    okNoVersion.ok = true;
    models::ArrConnection failed = savedWithKey(true);
    failed.ok = false;
    failed.error = QStringLiteral("Unauthorized");
    // This has ok false but no error text, unlike the failed one above. Without an error there is
    // nothing to report, so it reads "Saved", as does a connection whose ok was left alone.
    models::ArrConnection unchecked = savedWithKey(true);
    unchecked.ok = false;
    EXPECT_EQ(arrStatusText(std::nullopt), "Not connected");
    EXPECT_EQ(arrStatusText(ok), "Connected · v5.2.6");
    EXPECT_EQ(arrStatusText(okNoVersion), "Connected");
    EXPECT_EQ(arrStatusText(failed), "Error: Unauthorized");
    EXPECT_EQ(arrStatusText(unchecked), "Saved");
    EXPECT_EQ(arrStatusText(savedWithKey(false)), "Saved");

    struct Case
    {
        const char* reply;
        const char* text;
        bool ok;
    };
    // Only the JSON boolean true means connected. The string "true" is a failure, its version is
    // ignored, and with no error in the reply the text falls back to "unknown error".
    const Case cases[] = {
        {R"({"ok":true,"version":"4.0.1"})", "Connected to Sonarr 4.0.1", true},
        {R"({"ok":true})", "Connected to Sonarr", true},
        {R"({"ok":"true","version":"4"})", "Couldn't connect: unknown error", false},
        {R"({"ok":false,"error":"Connection refused"})", "Couldn't connect: Connection refused",
         false},
        {R"({"ok":false})", "Couldn't connect: unknown error", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // The text and the flag come from one call, so the message and the success state can't
        // disagree about the same reply.
        const auto [text, connected] =
            arrTestResult(QStringLiteral("sonarr"), Json::parse(c.reply));
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        EXPECT_EQ(connected, c.ok);
    }
}

TEST(IntegrationsRules, ProfileBodyByServiceAndAge)
{
    // The monitor value is deliberately not a usual one, to show that an edit which doesn't touch
    // it sends it back unchanged and doesn't replace it with a default.
    models::RequestProfile stored;
    stored.id = 7;
    stored.name = QStringLiteral("Kids");
    stored.service = QStringLiteral("sonarr");
    stored.qualityProfileId = 3;
    stored.searchOnAdd = false;
    stored.monitor = QStringLiteral("someOddValue");

    // Edits made from no profile start as a new film profile: radarr, searching on add, not the
    // default, quality 0 until one is picked.
    ProfileEdits fresh = profileEditsOf(std::nullopt);
    fresh.name = QStringLiteral("  UHD  ");
    fresh.folder = QStringLiteral(" /movies ");
    // Copied once the name and folder are set, so the only difference is the service. That swaps
    // the last key from minimum_availability to monitor, with "all" as its start value.
    ProfileEdits switched = fresh;
    switched.service = QStringLiteral("sonarr");
    ProfileEdits edited = profileEditsOf(stored);
    edited.name = QStringLiteral("Kids+");
    ProfileEdits blank = fresh;
    blank.name = QStringLiteral("   ");

    struct Case
    {
        const char* name;
        ProfileEdits edits;
        std::optional<std::string> body;
    };
    // The service is sent only for a new profile; an existing one leaves it out of the body,
    // though it still decides which last key is sent. Name and folder are trimmed, and a name that
    // is blank after that gives no body.
    const Case cases[] = {
        {"new film profile, nothing picked", fresh,
         R"({"name":"UHD","service":"radarr","quality_profile_id":0,"root_folder_path":"/movies","search_on_add":true,"is_default":false,"minimum_availability":"released"})"},
        {"new series profile", switched,
         R"({"name":"UHD","service":"sonarr","quality_profile_id":0,"root_folder_path":"/movies","search_on_add":true,"is_default":false,"monitor":"all"})"},
        {"an existing profile keeps its service and an odd stored value", edited,
         R"({"name":"Kids+","quality_profile_id":3,"root_folder_path":"","search_on_add":false,"is_default":false,"monitor":"someOddValue"})"},
        {"a blank name sends nothing", blank, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto body = requestProfileBody(c.edits);
        // ASSERT rather than EXPECT, because the comparison below reads both optionals after
        // testing only one of them.
        ASSERT_EQ(body.has_value(), c.body.has_value());
        if (body)
            EXPECT_EQ(body->dump(), *c.body);
    }

    EXPECT_EQ(profileTitle(stored), "Kids");
    stored.isDefault = true;
    EXPECT_EQ(profileTitle(stored), "Kids  · default");
    // An empty root folder is worded as "default folder", and the note about searching is missing
    // because searchOnAdd is still false. Both change in the next check.
    EXPECT_EQ(profileSubtitle(stored), "Sonarr · default folder");
    stored.searchOnAdd = true;
    stored.rootFolderPath = QStringLiteral("/tv");
    EXPECT_EQ(profileSubtitle(stored), "Sonarr · /tv · searches right away");
}

TEST(IntegrationsRules, SmtpBodies)
{
    // A server with no mail set up still gives a usable form: the switch on, port 587 and
    // starttls.
    SmtpEdits e =
        smtpEditsOf(models::SmtpSettings::fromJson(Json::parse(R"({"configured":false})")));
    EXPECT_EQ(e.port, "587");
    EXPECT_EQ(e.security, "starttls");
    EXPECT_TRUE(e.enabled);

    struct Case
    {
        const char* name;
        QString port;
        QString password;
        QString to;
        const char* body;
    };
    // The port is trimmed and read as a number, with 0 for text that is none. An empty password is
    // left out, but one made of spaces is sent, since the password is the one field that isn't
    // trimmed. A blank recipient is left out as well, and a given one is added last.
    const Case cases[] = {
        {"a port that is no number is 0, no password",
         QStringLiteral("x"),
         {},
         {},
         R"({"enabled":true,"host":"smtp.example.org","port":0,"security":"tls","username":"me","from_name":"Home","from_address":"me@example.org"})"},
        {"a password of spaces goes as typed", QStringLiteral(" 465 "), QStringLiteral("  "),
         QStringLiteral("  "),
         R"({"enabled":true,"host":"smtp.example.org","port":465,"security":"tls","username":"me","password":"  ","from_name":"Home","from_address":"me@example.org"})"},
        {"the test names its recipient", QStringLiteral("587"), QStringLiteral(" p w "),
         QStringLiteral(" ada@example.org "),
         R"({"enabled":true,"host":"smtp.example.org","port":587,"security":"tls","username":"me","password":" p w ","from_name":"Home","from_address":"me@example.org","to":"ada@example.org"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpEdits typed;
        // The text fields are padded with spaces that the expected bodies don't have, so every row
        // checks the trimming too.
        typed.host = QStringLiteral(" smtp.example.org ");
        typed.port = c.port;
        typed.security = QStringLiteral("tls");
        typed.username = QStringLiteral(" me ");
        typed.password = c.password;
        typed.fromName = QStringLiteral(" Home ");
        typed.fromAddress = QStringLiteral(" me@example.org ");
        EXPECT_EQ(smtpTestBody(typed, c.to).dump(), c.body);
    }
}

TEST(IntegrationsRules, SmtpRulesAndTexts)
{
    // Mail that is switched off may be saved with empty fields. Once it is on, both the server and
    // the From address are needed, and the same sentence covers either one missing, as the next
    // case with only a host shows.
    SmtpEdits off;
    off.enabled = false;
    EXPECT_EQ(smtpSaveProblem(off), std::nullopt);
    SmtpEdits on;
    on.host = QStringLiteral("h");
    EXPECT_EQ(smtpSaveProblem(on), QStringLiteral("Enter the server and the From address."));

    // The preset overwrites the port and security set here, 25 and none, but a From address
    // already typed is kept.
    SmtpEdits filled;
    filled.username = QStringLiteral("olive@gmail.com");
    filled.fromAddress = QStringLiteral("kept@example.org");
    filled.port = QStringLiteral("25");
    filled.security = QStringLiteral("none");
    const SmtpEdits preset = withGmailPreset(filled);
    EXPECT_EQ(preset.host, gmailSmtpHost());
    EXPECT_EQ(preset.port, "587");
    EXPECT_EQ(preset.security, "starttls");
    EXPECT_EQ(preset.fromAddress, "kept@example.org");
    // With the From address empty, the preset fills it from the username, but only when that looks
    // like an address. The bare name in the last check leaves it empty.
    filled.fromAddress.clear();
    EXPECT_EQ(withGmailPreset(filled).fromAddress, "olive@gmail.com");
    filled.username = QStringLiteral("olive");
    EXPECT_EQ(withGmailPreset(filled).fromAddress, "");

    struct Status
    {
        const char* json;
        const char* text;
    };
    // The states are tried in order: not configured, switched off, last send failed, on. The
    // second row is off and has a failed check, and "Off" wins. A failure counts only with a
    // checked_at, so ok false without one still reads "On".
    const Status statuses[] = {
        {R"({"configured":false})", "Not set up"},
        {R"({"configured":true,"enabled":false,"status":{"ok":false,"checked_at":"2026-01-01T00:00:00Z"}})",
         "Off"},
        {R"({"configured":true,"status":{"ok":false}})", "On"},
        {R"({"configured":true,"status":{"ok":false,"checked_at":"2026-01-01T00:00:00Z"}})",
         "Last send failed"},
        {R"({"configured":true,"status":{"ok":true}})", "On"},
    };
    for (const auto& s : statuses) {
        SCOPED_TRACE(s.json);
        EXPECT_EQ(smtpStatusText(models::SmtpSettings::fromJson(Json::parse(s.json))),
                  QString::fromUtf8(s.text));
    }

    // When the reply names no recipient the text says "you". A failed send without a reason gets
    // the same "unknown error" as the connection test.
    EXPECT_EQ(smtpTestResult(Json::parse(R"({"ok":true})")).first, "Sent a test email to you.");
    EXPECT_EQ(smtpTestResult(Json::parse(R"({"ok":true,"to":"a@b.c"})")).first,
              "Sent a test email to a@b.c.");
    EXPECT_EQ(smtpTestResult(Json::parse(R"({"ok":false})")).first,
              "It didn't send: unknown error");
    EXPECT_EQ(smtpTestResult(Json::parse(R"({"ok":false,"error":"Auth"})")).first,
              "It didn't send: Auth");

    // An empty queue gives an empty line, not a line about 0 mails.
    EXPECT_EQ(emailPendingLine(0), "");
    EXPECT_EQ(emailPendingLine(3), "3 waiting to send.");
}

} // namespace integrations_rules_unit
} // namespace ombla
