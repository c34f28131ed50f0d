/*
 * Maps the JSON of the administration's settings answers to plain value types, with path mappings
 * also written back to JSON. Each reader wraps its object in Fields and fills a
 * default-constructed record, choosing per key between a fallback and an optional that keeps "not
 * sent" visible. Nested records are built by their own readers: integrations read connections, and
 * connections read path mappings. Nothing is shared between calls.
 */
#include "api/models/settings_models.h"

namespace ombla::models {

using reading::Fields;

namespace {

// Gives a plain string for members that have no unset state; where absence must stay visible, the
// readers below keep the optional from nonEmptyText instead.
QString _nonEmpty(const Fields& f, std::string_view key, const QString& fallback = {})
{
    return f.nonEmptyText(key).value_or(fallback);
}

} // namespace

QMap<QString, bool> AdminSettings::defaultFeatures()
{
    QMap<QString, bool> out;
    // A string_view need not end in a null byte, so its length is passed along with the pointer.
    for (auto name : kAdminFeatureNames)
        out.insert(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), true);
    return out;
}

AdminSettings AdminSettings::fromJson(const Json& object)
{
    const Fields f(object);
    AdminSettings s;
    s.uploadCapMbps = f.real("upload_cap_mbps").value_or(0);
    // Without a window object both ends stay none. With one, each end is read on its own, so a
    // start without an end is possible.
    if (f["uncapped_window"].is_object()) {
        const Fields window = f.fields("uncapped_window");
        s.uncappedStart = window.nonEmptyText("start");
        s.uncappedEnd = window.nonEmptyText("end");
    }
    s.scanIntervalMin = f.whole("scan_interval_min").value_or(15);
    s.tmdbConfigured = f.flag("tmdb_configured");
    s.omdbConfigured = f.flag("omdb_configured");
    s.opensubtitlesConfigured = f.flag("opensubtitles_configured");
    const Fields features = f.fields("features");
    // Only the known names are looked up, so an unknown feature is dropped and the map keeps its
    // fixed keys. With {"games": false}, games is off and the other eight are on.
    for (auto name : kAdminFeatureNames) {
        s.features[QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))] =
            features.flagOr(name, true);
    }
    // The "demo" object takes precedence over the flat "demo_enabled" key and yields a definite
    // value; only the flat key can leave the setting unset.
    if (f["demo"].is_object())
        s.demoEnabled = f.fields("demo").flag("enabled");
    else
        s.demoEnabled = json::toBool(f["demo_enabled"]);
    s.serverName = _nonEmpty(f, "server_name");
    s.serverIcon = _nonEmpty(f, "server_icon");
    s.accessRequests = f.flag("access_requests");
    // toBool feeds an optional here, so a setting that was not sent stays apart from one that is
    // off; a plain flag would merge the two.
    s.memberInvites = json::toBool(f["member_invites"]);
    s.memberInvitesAutoApprove = f.flag("member_invites_auto_approve");
    // This setting is text, not a boolean: exactly "on" enables it, and a missing value compares
    // unequal.
    s.peopleDirectory = f.text("people_directory") == QStringLiteral("on");
    s.requestsAutoApproveMembers = json::toBool(f["requests_auto_approve_members"]);
    s.requestsAutoApproveAdmins = json::toBool(f["requests_auto_approve_admins"]);
    s.shareUsageStats = json::toBool(f["share_usage_stats"]);
    s.usageStatsPrompt = f.flag("usage_stats_prompt");
    s.usageStatsAvailable = f.flagOr("usage_stats_available", true);
    return s;
}

QVariantMap AdminSettings::qmlFeatures() const
{
    QVariantMap out;
    for (auto it = features.begin(); it != features.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

PathMapping PathMapping::fromJson(const Json& object)
{
    const Fields f(object);
    // Filled by position, and both members are strings, so swapping their declarations would swap
    // the paths without a compile error.
    return {_nonEmpty(f, "arr_path"), _nonEmpty(f, "server_path")};
}

Json PathMapping::toJson() const
{
    Json out = Json::object();
    out["arr_path"] = writing::value(arrPath);
    out["server_path"] = writing::value(serverPath);
    return out;
}

std::optional<ArrConnection> ArrConnection::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const Fields f(value);
    const Fields status = f.fields("status");
    ArrConnection c;
    c.enabled = f.flagOr("enabled", true);
    c.baseUrl = _nonEmpty(f, "base_url");
    c.apiKeySet = f.flag("api_key_set");
    c.webUrl = f.nonEmptyText("web_url");
    c.pathMappings = f.records<PathMapping>("path_mappings");
    // The three status values are copied independently, with no check that they agree; an error
    // can stand next to a passed test.
    c.ok = json::toBool(status["ok"]);
    c.version = status.nonEmptyText("version");
    c.error = status.nonEmptyText("error");
    return c;
}

Integrations Integrations::fromJson(const Json& object)
{
    const Fields f(object);
    Integrations i;
    i.radarr = ArrConnection::fromJson(f["radarr"]);
    i.sonarr = ArrConnection::fromJson(f["sonarr"]);
    i.webhookPath = _nonEmpty(f, "webhook_path");
    i.webhookUrl = f.nonEmptyText("webhook_url");
    return i;
}

QString Integrations::webhookFor(const QString& base) const
{
    // A known address wins and the base is ignored. Otherwise base "host/" with path "/hook" gives
    // "host/hook"; the path must bring its own leading slash, as none is added.
    if (webhookUrl)
        return *webhookUrl;
    QString root = base;
    if (root.endsWith(u'/'))
        root.chop(1);
    return root + webhookPath;
}

ArrOptions ArrOptions::fromJson(const Json& object)
{
    const Fields f(object);
    ArrOptions o;
    for (const Json& profile : reading::objects(f["quality_profiles"])) {
        const Fields p(profile);
        // A profile without an id is kept under id 0, whereas a folder without a path is skipped
        // below.
        o.qualityProfiles.push_back({p.whole("id").value_or(0), _nonEmpty(p, "name")});
    }
    for (const Json& folder : reading::objects(f["root_folders"])) {
        if (auto path = Fields(folder).nonEmptyText("path"))
            o.rootFolders.push_back(*path);
    }
    return o;
}

RequestProfile RequestProfile::fromJson(const Json& object)
{
    const Fields f(object);
    RequestProfile p;
    p.id = f.whole("id").value_or(0);
    p.name = _nonEmpty(f, "name");
    // An unfamiliar service name is kept as sent; only an absent or empty one becomes "radarr".
    p.service = _nonEmpty(f, "service", QStringLiteral("radarr"));
    p.isDefault = f.flag("is_default");
    p.qualityProfileId = f.whole("quality_profile_id").value_or(0);
    p.rootFolderPath = _nonEmpty(f, "root_folder_path");
    p.searchOnAdd = f.flagOr("search_on_add", true);
    p.minimumAvailability = f.nonEmptyText("minimum_availability");
    p.monitor = f.nonEmptyText("monitor");
    return p;
}

QList<RequestProfile> parseRequestProfiles(const Json& answer)
{
    return reading::records<RequestProfile>(json::member(answer, "items"));
}

SmtpSettings SmtpSettings::fromJson(const Json& object)
{
    const Fields f(object);
    const Fields status = f.fields("status");
    SmtpSettings s;
    s.configured = f.flag("configured");
    s.enabled = f.flagOr("enabled", true);
    s.host = _nonEmpty(f, "host");
    s.port = f.whole("port").value_or(587);
    s.security = _nonEmpty(f, "security", QStringLiteral("starttls"));
    s.username = _nonEmpty(f, "username");
    s.passwordSet = f.flag("password_set");
    s.fromName = _nonEmpty(f, "from_name");
    s.fromAddress = _nonEmpty(f, "from_address");
    // Only a check that ran (it left a time or a pass) says anything.
    if (!status["checked_at"].is_null() || status.flag("ok"))
        s.statusOk = status.flag("ok");
    // Read regardless of the check above, so statusError can be filled while statusOk is none. A
    // check time with a failed result gives false, not none.
    s.statusError = status.nonEmptyText("error");
    return s;
}

EmailLogEntry EmailLogEntry::fromJson(const Json& object)
{
    const Fields f(object);
    EmailLogEntry e;
    e.to = _nonEmpty(f, "to");
    e.subject = _nonEmpty(f, "subject");
    // Anything but "failed" counts as sent, including a missing status.
    e.sent = f.text("status") != QStringLiteral("failed");
    e.error = f.nonEmptyText("error");
    e.createdAt = f.dateTime("created_at");
    return e;
}

UsageStatsSend UsageStatsSend::fromJson(const Json& object)
{
    const Fields f(object);
    UsageStatsSend s;
    s.at = f.dateTime("at");
    s.status = _nonEmpty(f, "status");
    s.code = reading::numberOnly(f["code"]);
    s.error = f.nonEmptyText("error");
    return s;
}

QList<UsageStatsSend> UsageStatsSend::listFrom(const Json& answer)
{
    const Json& history = json::member(answer, "history");
    // Tested before the records are read, so that a history of the wrong type is reported instead
    // of passing for an empty list.
    if (!history.is_null() && !history.is_array())
        throw ModelReadError("type error: history should be a list");
    return reading::records<UsageStatsSend>(history);
}

} // namespace ombla::models

#include "moc_settings_models.cpp"
