/*
 * Checks the readers for admin settings, the Radarr and Sonarr connections, request profiles, mail
 * and usage statistics. Most fields are read tolerantly: a value of the wrong type gives the
 * default or none instead of an error. Switches that are on by default go off only for a JSON
 * false, so "no", 0 and null leave them on. UsageStatsSend::listFrom is stricter about its
 * container and throws when history is neither a list nor null.
 */
#include "api/models/settings_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(AdminSettingsModel, FeaturesDemoAndDirectory)
{
    const auto s = AdminSettings::fromJson(
        js(R"({"features":{"games":false,"seats":"false","confetti":true,"soundboard":false}})"));
    // The result is the default map with only the two literal false values applied. The string
    // "false" leaves seats at its default, and the unknown key confetti is not added, so the size
    // stays at 9.
    QMap<QString, bool> expected = AdminSettings::defaultFeatures();
    expected["games"] = false;
    expected["soundboard"] = false;
    EXPECT_EQ(s.features, expected);
    EXPECT_EQ(s.features.size(), 9);
    EXPECT_FALSE(s.features.contains("confetti"));
    EXPECT_EQ(AdminSettings::fromJson(js(R"({"features":[false]})")).features,
              AdminSettings::defaultFeatures());

    struct DemoCase
    {
        const char* json;
        std::optional<bool> demo;
    };
    // When demo is an object with enabled, it decides alone: 1 is not true, so the first row is
    // off although demo_enabled is true. When demo is no object, demo_enabled decides, and
    // anything but a boolean there gives none.
    const DemoCase demos[] = {
        {R"({"demo":{"enabled":1},"demo_enabled":true})", false},
        {R"({"demo":{"enabled":true}})", true},
        {R"({"demo_enabled":true})", true},
        {R"({"demo":"on","demo_enabled":false})", false},
        {R"({"demo_enabled":"true"})", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto& c : demos)
        EXPECT_EQ(AdminSettings::fromJson(js(c.json)).demoEnabled, c.demo) << c.json;

    struct DirectoryCase
    {
        const char* json;
        bool on;
    };
    // This setting is the exact string "on", not a flag, so a boolean true reads as off.
    const DirectoryCase directories[] = {
        {R"({"people_directory":true})", false},
        {R"({"people_directory":"on"})", true},
        {R"({"people_directory":"On"})", false},
    };
    for (const auto& c : directories)
        EXPECT_EQ(AdminSettings::fromJson(js(c.json)).peopleDirectory, c.on) << c.json;

    // A window given as plain text is not split into start and end. The none in memberInvites
    // keeps "not told" apart from a real false, which is checked further down.
    const auto bare = AdminSettings::fromJson(js(R"({"uncapped_window":"22:00-06:00"})"));
    EXPECT_EQ(bare.scanIntervalMin, 15);
    EXPECT_TRUE(bare.usageStatsAvailable);
    EXPECT_EQ(bare.uncappedStart, std::nullopt);
    EXPECT_EQ(bare.memberInvites, std::nullopt);
    EXPECT_EQ(bare.shareUsageStats, std::nullopt);
    const auto window = AdminSettings::fromJson(js(R"({"uncapped_window":{"start":"22:00","end":""},
        "usage_stats_available":0,"member_invites":false,"upload_cap_mbps":"12.5"})"));
    EXPECT_EQ(window.uncappedStart, "22:00");
    // Each end of the window is read by itself: an empty end is none while the start is kept.
    EXPECT_EQ(window.uncappedEnd, std::nullopt);
    EXPECT_TRUE(window.usageStatsAvailable);
    EXPECT_EQ(window.memberInvites, false);
    EXPECT_DOUBLE_EQ(window.uploadCapMbps, 12.5);
}

TEST(IntegrationModels, ConnectionsWebhookAndOptions)
{
    const auto i = Integrations::fromJson(js(R"({
        "radarr": {"base_url": "http://nas:7878", "api_key_set": true, "enabled": "no",
                   "path_mappings": [{"arr_path": "/movies", "server_path": "/srv/films"}, 3],
                   "status": {"ok": false, "version": "5.2", "error": ""}},
        "sonarr": "off", "webhook_path": "/api/hooks/arr"
    })"));
    ASSERT_TRUE(i.radarr);
    // Only a literal false disables the connection, so "no" leaves it enabled. The bare 3 among
    // the mappings is dropped, and an empty error counts as no error.
    EXPECT_TRUE(i.radarr->enabled);
    EXPECT_EQ(i.radarr->ok, false);
    EXPECT_EQ(i.radarr->version, "5.2");
    EXPECT_EQ(i.radarr->error, std::nullopt);
    ASSERT_EQ(i.radarr->pathMappings.size(), 1);
    EXPECT_EQ(json::dump(i.radarr->pathMappings[0].toJson()),
              R"({"arr_path":"/movies","server_path":"/srv/films"})");
    // A value that is not an object means there is no connection, not one with defaults.
    EXPECT_EQ(i.sonarr, std::nullopt);
    EXPECT_EQ(ArrConnection::fromJson(js(R"({"status":{"ok":"yes"}})"))->ok, std::nullopt);

    struct WebhookCase
    {
        const char* base;
        const char* expected;
    };
    // The slash at the end of the base is removed, because the path brings its own and the address
    // would otherwise contain two. Without a base the bare path is returned.
    const WebhookCase hooks[] = {
        {"https://den.example/", "https://den.example/api/hooks/arr"},
        {"https://den.example", "https://den.example/api/hooks/arr"},
        {"", "/api/hooks/arr"},
    };
    for (const auto& c : hooks)
        EXPECT_EQ(i.webhookFor(c.base), c.expected) << c.base;
    auto known = i;
    known.webhookUrl = "https://public.example/hook";
    // An address supplied by the server wins over one built from the base.
    EXPECT_EQ(known.webhookFor("https://den.example/"), "https://public.example/hook");

    const auto o =
        ArrOptions::fromJson(js(R"({"quality_profiles":[{"id":"4","name":"HD"},{"name":5}],
        "root_folders":[{"path":""},{"path":"/movies"},{"free":1},"x"]})"));
    // A profile with unusable fields is kept as id 0 with an empty name, while a root folder
    // without a non-empty path is left out.
    ASSERT_EQ(o.qualityProfiles.size(), 2);
    EXPECT_EQ(o.qualityProfiles[0], (QualityProfile{4, "HD"}));
    EXPECT_EQ(o.qualityProfiles[1], (QualityProfile{0, ""}));
    EXPECT_EQ(o.rootFolders, QStringList({"/movies"}));

    const auto profiles = parseRequestProfiles(
        js(R"({"items":[{"id":2,"service":"","search_on_add":"no"},{"id":1,"search_on_add":false,
        "service":"sonarr","monitor":"all"}]})"));
    ASSERT_EQ(profiles.size(), 2);
    // An empty service falls back to radarr, and the list keeps the server's order.
    EXPECT_EQ(profiles[0].service, "radarr");
    EXPECT_TRUE(profiles[0].searchOnAdd);
    EXPECT_FALSE(profiles[1].searchOnAdd);
    EXPECT_EQ(profiles[1].monitor, "all");
}

TEST(MailModels, SmtpStatusLogAndUsageHistory)
{
    struct StatusCase
    {
        const char* json;
        std::optional<bool> ok;
    };
    // A failure counts only once a check has taken place: ok false without checked_at means
    // unknown. A literal true stands without a time. Any checked_at that is not null will do, even
    // 5, and a missing ok then reads as false.
    const StatusCase statuses[] = {
        {R"({"status":{"ok":false}})", std::nullopt},
        {R"({"status":{"ok":false,"checked_at":"2024-05-01T00:00:00Z"}})", false},
        {R"({"status":{"ok":true}})", true},
        {R"({"status":{"checked_at":null,"ok":"true"}})", std::nullopt},
        {R"({"status":{"checked_at":5}})", false},
        {R"({"status":"ok"})", std::nullopt},
    };
    for (const auto& c : statuses)
        EXPECT_EQ(SmtpSettings::fromJson(js(c.json)).statusOk, c.ok) << c.json;

    const auto smtp = SmtpSettings::fromJson(js(R"({"security":"","enabled":null})"));
    EXPECT_EQ(smtp.port, 587);
    EXPECT_EQ(smtp.security, "starttls");
    EXPECT_TRUE(smtp.enabled);
    EXPECT_FALSE(smtp.passwordSet);

    // Only the exact text "failed" marks a mail as not sent; other spellings and a missing status
    // count as sent.
    EXPECT_FALSE(EmailLogEntry::fromJson(js(R"({"status":"failed"})")).sent);
    EXPECT_TRUE(EmailLogEntry::fromJson(js(R"({"status":"FAILED"})")).sent);
    EXPECT_TRUE(EmailLogEntry::fromJson(js("{}")).sent);

    const auto history = UsageStatsSend::listFrom(
        js(R"({"history":[{"code":"200","status":"sent"},{"code":204.9},"x"]})"));
    // The string code "200" becomes none but its entry stays, 204.9 is cut to 204, and the bare
    // "x" is dropped.
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].code, std::nullopt);
    EXPECT_EQ(history[0].status, "sent");
    EXPECT_EQ(history[1].code, 204);
    EXPECT_TRUE(UsageStatsSend::listFrom(js(R"({"history":null})")).isEmpty());
    EXPECT_TRUE(UsageStatsSend::listFrom(js("{}")).isEmpty());
    for (const char* bad : {R"({"history":{}})", R"({"history":"none"})", R"({"history":0})"})
        EXPECT_THROW(UsageStatsSend::listFrom(js(bad)), ModelReadError) << bad;
}

} // namespace
