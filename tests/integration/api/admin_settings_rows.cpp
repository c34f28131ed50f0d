// Wire rows of the administration of settings, integrations, mail, logs
// and server updates.

#include "integration/api/admin_wire_kit.h"

namespace ombla::test::admin {

using Api = HttpOmblaApi;

namespace {

// Builds the table of calls for settings, integrations, mail, logs and server updates, with the
// request each must cause. Most rows let the test server answer by itself, while a few give it a
// fixed answer through canned, which sits in the last slot of a row. Those rows are about reading
// the answer. Setting the log level, for instance, must return "warn" when the server says so
// although "debug" was sent, and must return the level sent when the server answers null.
Json canned(const char* path, Json rule)
{
    // The rule arrives by value, so adding the path changes no object of the caller. The path
    // given here repeats the row's expected path, in its encoded form; if one of them changes, the
    // other must follow.
    rule["path"] = path;
    return rule;
}

} // namespace

std::vector<Row> settingsRows()
{
    // The canned answer comes after the answer check, so a row with an answer but no check needs
    // empty braces in between. They leave the check an empty function.
    return {
        {"adminSettings",
         [](Api& a, const Files&) { return asJson(a.adminSettings()); },
         {"GET", "/api/admin/settings"}},
        {"adminPutSettings sends only what changes",
         [](Api& a, const Files&) {
             // The doubled inner braces matter: they make the object {"games": false}, while a
             // single pair would make the array ["games", false]. The other settings must not be
             // added to the body.
             return asJson(a.adminPutSettings({{"features", {{"games", false}}}}));
         },
         {"PUT", "/api/admin/settings", {}, jsonBody({{"features", {{"games", false}}}})},
         [](const Json& r) { EXPECT_EQ(r["features"]["games"], false); }},
        {"adminMetrics",
         [](Api& a, const Files&) { return asJson(a.adminMetrics()); },
         {"GET", "/api/admin/metrics"}},
        {"adminMetricsPreview",
         [](Api& a, const Files&) { return asJson(a.adminMetricsPreview()); },
         {"GET", "/api/admin/metrics/preview"}},
        {"adminIntegrations",
         [](Api& a, const Files&) { return asJson(a.adminIntegrations()); },
         {"GET", "/api/admin/integrations"}},
        {"adminIntegrationOptions",
         [](Api& a, const Files&) {
             // The integration id stands in the middle of the path, with "options" after it, and
             // there is neither a query nor a body.
             return asJson(a.adminIntegrationOptions(QStringLiteral("radarr")));
         },
         {"GET", "/api/admin/integrations/radarr/options"}},
        {"adminPutIntegration",
         [](Api& a, const Files&) {
             // The null web_url and the empty path_mappings must both be sent, since a missing key
             // would change the compared text. The integration id appears only in the path.
             return asJson(a.adminPutIntegration(QStringLiteral("radarr"),
                                                 {{"base_url", "http://127.0.0.1:7878"},
                                                  {"api_key", "k"},
                                                  {"enabled", true},
                                                  {"web_url", nullptr},
                                                  {"path_mappings", Json::array()}}));
         },
         {"PUT",
          "/api/admin/integrations/radarr",
          {},
          jsonBody({{"base_url", "http://127.0.0.1:7878"},
                    {"api_key", "k"},
                    {"enabled", true},
                    {"web_url", nullptr},
                    {"path_mappings", Json::array()}})}},
        {"adminTestIntegration",
         [](Api& a, const Files&) {
             // The values to try travel in the body of the call itself, so the row needs no
             // earlier call that stores them.
             return asJson(
                 a.adminTestIntegration(QStringLiteral("sonarr"),
                                        {{"base_url", "http://127.0.0.1:8989"}, {"api_key", "k"}}));
         },
         {"POST",
          "/api/admin/integrations/sonarr/test",
          {},
          jsonBody({{"base_url", "http://127.0.0.1:8989"}, {"api_key", "k"}})},
         [](const Json& r) { EXPECT_EQ(r["ok"], true); }},
        {"adminDeleteIntegration",
         [](Api& a, const Files&) {
             // Body::None applies here, so the DELETE must not carry even an empty JSON object.
             return asJson(a.adminDeleteIntegration(QStringLiteral("radarr")));
         },
         {"DELETE", "/api/admin/integrations/radarr"}},
        {"an integration id cannot leave its path segment",
         [](Api& a, const Files&) {
             // Sent raw, this id would climb two folders up to /api/users and start a query at the
             // "?". It has to stay one segment, so each "/" becomes %2F, "?" becomes %3F and "="
             // becomes %3D, while the dots stay as they are. The canned answer returns status 200
             // for this odd path, because expectRecorded also demands a status from 200 to 299.
             return asJson(a.adminIntegrationOptions(QStringLiteral("../../users?x=1")));
         },
         {"GET", "/api/admin/integrations/..%2F..%2Fusers%3Fx%3D1/options"},
         {},
         canned("/api/admin/integrations/..%2F..%2Fusers%3Fx%3D1/options",
                {{"status", 200}, {"body", Json::object()}})},
        {"adminRotateWebhook",
         [](Api& a, const Files&) { return asJson(a.adminRotateWebhook()); },
         {"POST", "/api/admin/integrations/webhook/rotate"}},
        {"adminRequestProfiles",
         [](Api& a, const Files&) { return asJson(a.adminRequestProfiles()); },
         {"GET", "/api/admin/request-profiles"}},
        {"adminCreateRequestProfile",
         [](Api& a, const Files&) {
             // The profile id 0 and the false flag must reach the server. Code that drops
             // empty-looking values would lose them and fail the text comparison.
             return asJson(a.adminCreateRequestProfile({{"name", "UHD"},
                                                        {"service", "radarr"},
                                                        {"quality_profile_id", 0},
                                                        {"root_folder_path", "/movies"},
                                                        {"search_on_add", true},
                                                        {"is_default", false},
                                                        {"minimum_availability", "released"}}));
         },
         {"POST",
          "/api/admin/request-profiles",
          {},
          jsonBody({{"name", "UHD"},
                    {"service", "radarr"},
                    {"quality_profile_id", 0},
                    {"root_folder_path", "/movies"},
                    {"search_on_add", true},
                    {"is_default", false},
                    {"minimum_availability", "released"}})}},
        {"adminUpdateRequestProfile",
         [](Api& a, const Files&) {
             // In a JSON body the "+" needs no encoding, so "HD+" must arrive unchanged, and only
             // the two changed keys are sent.
             return asJson(
                 a.adminUpdateRequestProfile(51, {{"name", "HD+"}, {"is_default", true}}));
         },
         {"PATCH",
          "/api/admin/request-profiles/51",
          {},
          jsonBody({{"name", "HD+"}, {"is_default", true}})}},
        {"adminDeleteRequestProfile",
         [](Api& a, const Files&) { return asJson(a.adminDeleteRequestProfile(51)); },
         {"DELETE", "/api/admin/request-profiles/51"}},
        {"adminSmtp",
         [](Api& a, const Files&) { return asJson(a.adminSmtp()); },
         {"GET", "/api/admin/integrations/smtp"}},
        {"adminPutSmtp",
         [](Api& a, const Files&) {
             // The port must stay a number, not the text "2525". No password is passed, and the
             // body must not gain a key for one, neither null nor empty.
             return asJson(a.adminPutSmtp({{"enabled", true},
                                           {"host", "127.0.0.1"},
                                           {"port", 2525},
                                           {"security", "none"},
                                           {"username", "mailer"},
                                           {"from_name", "Ombla"},
                                           {"from_address", "ombla@example.org"}}));
         },
         {"PUT",
          "/api/admin/integrations/smtp",
          {},
          jsonBody({{"enabled", true},
                    {"host", "127.0.0.1"},
                    {"port", 2525},
                    {"security", "none"},
                    {"username", "mailer"},
                    {"from_name", "Ombla"},
                    {"from_address", "ombla@example.org"}})},
         [](const Json& r) { EXPECT_EQ(r["host"], "127.0.0.1"); }},
        {"adminTestSmtp",
         [](Api& a, const Files&) {
             // Only the host and the recipient are given, and the call must not fill in the port
             // or the other mail settings.
             return asJson(a.adminTestSmtp({{"host", "127.0.0.1"}, {"to", "me@example.org"}}));
         },
         {"POST",
          "/api/admin/integrations/smtp/test",
          {},
          jsonBody({{"host", "127.0.0.1"}, {"to", "me@example.org"}})}},
        {"adminDeleteSmtp",
         [](Api& a, const Files&) { return asJson(a.adminDeleteSmtp()); },
         {"DELETE", "/api/admin/integrations/smtp"}},
        {"adminNotifications asks for the latest 50",
         [](Api& a, const Files&) { return asJson(a.adminNotifications()); },
         {"GET", "/api/admin/notifications", {{"limit", "50"}}}},
        {"adminLogs drops absent and empty filter keys, keeps a numeric mark",
         [](Api& a, const Files&) {
             // The null component and the empty q must vanish from the query instead of going out
             // as empty values. The numbers become text, 15 as "15" and 200 as "200". The keys
             // that remain keep their order: level, before, since, limit.
             return asJson(a.adminLogs({{"level", "warn"},
                                        {"component", nullptr},
                                        {"q", ""},
                                        {"before", 15},
                                        {"since", "2024-02-07"},
                                        {"limit", 200}}));
         },
         {"GET",
          "/api/admin/logs",
          {{"level", "warn"}, {"before", "15"}, {"since", "2024-02-07"}, {"limit", "200"}}}},
        {"adminDownloadLogs puts format after the filter and reads raw bytes",
         [](Api& a, const Files&) {
             // The empty q is dropped here too, and the format comes from its own argument as the
             // last pair. The comma belongs to the single component value and does not split it
             // into two pairs.
             return asJson(a.adminDownloadLogs({{"component", "api,scan"}, {"q", ""}},
                                               QStringLiteral("zip")));
         },
         {"GET", "/api/admin/logs/download", {{"component", "api,scan"}, {"format", "zip"}}},
         [](const Json& r) {
             // The size counts the raw bytes, not the base64 text. A ZIP archive without entries
             // is 22 bytes long, so a larger one has to hold something more.
             EXPECT_GT(r["size"].get<int>(), 22);
             // asJson packs raw bytes as base64 because JSON strings cannot hold arbitrary bytes,
             // so the check has to decode them first. "PK" is how a ZIP file begins; an answer
             // read as text or JSON would not start like this.
             EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(r["base64"])).left(2),
                       "PK");
         }},
        {"adminSetLogLevel",
         [](Api& a, const Files&) { return asJson(a.adminSetLogLevel("debug")); },
         {"PUT", "/api/admin/logs/level", {}, jsonBody({{"level", "debug"}})},
         [](const Json& r) { EXPECT_EQ(r, "debug"); }},
        {"adminSetLogLevel returns the level the server answers with",
         [](Api& a, const Files&) { return asJson(a.adminSetLogLevel("debug")); },
         {"PUT", "/api/admin/logs/level", {}, jsonBody({{"level", "debug"}})},
         [](const Json& r) { EXPECT_EQ(r, "warn"); },
         canned("/api/admin/logs/level", {{"status", 200}, {"body", {{"level", "warn"}}}})},
        {"adminSetLogLevel falls back to the level sent",
         [](Api& a, const Files&) { return asJson(a.adminSetLogLevel("error")); },
         {"PUT", "/api/admin/logs/level", {}, jsonBody({{"level", "error"}})},
         [](const Json& r) { EXPECT_EQ(r, "error"); },
         canned("/api/admin/logs/level", {{"status", 200}, {"body", {{"level", nullptr}}}})},
        {"adminLogReports",
         [](Api& a, const Files&) { return asJson(a.adminLogReports()); },
         {"GET", "/api/admin/logs/reports"}},
        {"adminLogReportFile gives the file's bytes",
         [](Api& a, const Files&) { return asJson(a.adminLogReportFile(61)); },
         {"GET", "/api/admin/logs/reports/61/file"},
         [](const Json& r) {
             // The whole content is compared after decoding, including the line break at the end.
             // Trimming the answer or changing its line ends would fail here.
             EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(r["base64"])),
                       "line one\nline two\n");
         }},
        {"adminLogReportFile of an empty answer is empty, not a failure",
         [](Api& a, const Files&) { return asJson(a.adminLogReportFile(61)); },
         {"GET", "/api/admin/logs/reports/61/file"},
         [](const Json& r) { EXPECT_EQ(r["size"], 0); },
         canned("/api/admin/logs/reports/61/file", {{"status", 200}, {"body_b64", ""}})},
        {"adminDeleteLogReport",
         [](Api& a, const Files&) { return asJson(a.adminDeleteLogReport(61)); },
         {"DELETE", "/api/admin/logs/reports/61"}},
        {"adminServerUpdate",
         [](Api& a, const Files&) { return asJson(a.adminServerUpdate()); },
         {"GET", "/api/admin/server/update"}},
        {"adminServerUpdateCheck",
         [](Api& a, const Files&) { return asJson(a.adminServerUpdateCheck()); },
         {"POST", "/api/admin/server/update/check"}},
        {"adminServerUpdateStart",
         [](Api& a, const Files&) { return asJson(a.adminServerUpdateStart("asap")); },
         {"POST", "/api/admin/server/update", {}, jsonBody({{"when", "asap"}})},
         [](const Json& r) { EXPECT_EQ(r["state"], "updating"); }},
        {"adminServerUpdateSchedule",
         [](Api& a, const Files&) {
             // The object is sent as it is, with hour and weekday as numbers and auto as a
             // boolean. Starting an update works differently: there the call gets a bare word and
             // must wrap it as {"when": "asap"} itself.
             return asJson(a.adminServerUpdateSchedule(
                 {{"mode", "weekly"}, {"hour", 3}, {"weekday", 2}, {"auto", true}}));
         },
         {"PUT",
          "/api/admin/server/update/schedule",
          {},
          jsonBody({{"mode", "weekly"}, {"hour", 3}, {"weekday", 2}, {"auto", true}})}},
    };
}

} // namespace ombla::test::admin
