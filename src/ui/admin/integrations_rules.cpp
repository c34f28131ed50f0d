/*
 * Holds the page's rules as free functions without state: what a form starts with, what stops a
 * save, which Json body is sent and how a record or reply reads as text. Values go from a saved
 * model to an edits struct (profileEditsOf, smtpEditsOf) and from there to a body
 * (requestProfileBody, smtpFormBody). The save checks trim as the body builders do, so a field of
 * blanks doesn't pass as filled in. The arr and mail body builders don't run these checks
 * themselves; a caller that saves must do so first.
 */
#include "ui/admin/integrations_rules.h"

#include "ui/admin/admin_kit.h"

#include "admin_build_settings.h"

namespace ombla {

namespace {

Json text(const QString& s)
{
    return json::str(s);
}

// A blank text counts as missing, so the callers' value_or fallback also replaces "  ". Text with
// content is returned untrimmed.
std::optional<QString> replyText(const Json& reply, std::string_view key)
{
    auto v = json::toString(json::member(reply, key));
    if (v && v->trimmed().isEmpty())
        return std::nullopt;
    return v;
}

// Only a JSON true passes; 1, "true", null or a missing key all read as false, so an odd reply is
// never shown as a success.
bool exactlyTrue(const Json& reply, std::string_view key)
{
    const Json& v = json::member(reply, key);
    return v.is_boolean() && v.get<bool>();
}

QList<std::pair<QString, QString>>
pairs(std::initializer_list<std::pair<const char*, const char*>> in)
{
    QList<std::pair<QString, QString>> out;
    // Read as UTF-8, so a label may hold characters beyond ASCII. The first of each pair is shown
    // and the second is sent.
    for (const auto& [label, wire] : in)
        out.append({QString::fromUtf8(label), QString::fromUtf8(wire)});
    return out;
}

} // namespace

QString gmailSmtpHost()
{
    return QStringLiteral(OMBLA_GMAIL_SMTP_HOST);
}

// Anything but "radarr" reads as Sonarr, an empty name included, so a third service would need its
// own case here and in arrAddressHint.
QString arrServiceName(const QString& service)
{
    return service == u"radarr" ? QStringLiteral("Radarr") : QStringLiteral("Sonarr");
}

QString arrAddressHint(const QString& service)
{
    return service == u"radarr" ? QStringLiteral("http://192.168.1.20:7878")
                                : QStringLiteral("http://192.168.1.20:8989");
}

QString arrStatusText(const std::optional<models::ArrConnection>& connection)
{
    if (!connection)
        return QStringLiteral("Not connected");
    // The order decides which text wins: a good check hides any error still in the record, and
    // "Saved" is left for a connection with neither a good check nor an error.
    if (connection->ok == true) {
        QString out = QStringLiteral("Connected");
        if (connection->version)
            out += QStringLiteral(" · v") + *connection->version;
        return out;
    }
    if (connection->error)
        return QStringLiteral("Error: ") + *connection->error;
    return QStringLiteral("Saved");
}

std::optional<QString> arrSaveProblem(const QString& service, const ArrEdits& edits,
                                      const std::optional<models::ArrConnection>& saved)
{
    if (edits.url.trimmed().isEmpty())
        return QStringLiteral("Enter the address the server uses to reach it.");
    // A key the server already holds may stay blank in the form. A first connection, or a saved
    // one without a key, must bring one.
    const bool keyHeld = saved && saved->apiKeySet;
    if (!keyHeld && edits.key.trimmed().isEmpty())
        return QStringLiteral("Enter its API key (Settings → General in ") +
               arrServiceName(service) + u')' + u'.';
    return std::nullopt;
}

Json arrSaveBody(const ArrEdits& edits)
{
    Json body = Json::object();
    body["base_url"] = text(edits.url.trimmed());
    // A blank key is left out and not sent as an empty string, so the body says nothing about the
    // key unless a new one was typed.
    if (!edits.key.trimmed().isEmpty())
        body["api_key"] = text(edits.key.trimmed());
    body["enabled"] = edits.enabled;
    const QString web = edits.web.trimmed();
    // Unlike the key, a blank web address is sent, as null, so clearing the field reaches the
    // server.
    body["web_url"] = web.isEmpty() ? Json(nullptr) : text(web);
    Json maps = Json::array();
    for (const auto& [arr, server] : edits.maps) {
        const QString a = arr.trimmed();
        const QString s = server.trimmed();
        // A mapping needs both sides: of ["/data", "/mnt"] and ["/tv", " "] only the first is
        // sent. With no full row the array goes out empty.
        if (a.isEmpty() || s.isEmpty())
            continue;
        maps.push_back(models::PathMapping{a, s}.toJson());
    }
    body["path_mappings"] = std::move(maps);
    return body;
}

// Sends just what was typed for the address and the key. The web address, the mappings and the
// enabled switch stay out of a test.
Json arrTestBody(const ArrEdits& edits)
{
    Json body = Json::object();
    if (!edits.url.trimmed().isEmpty())
        body["base_url"] = text(edits.url.trimmed());
    if (!edits.key.trimmed().isEmpty())
        body["api_key"] = text(edits.key.trimmed());
    return body;
}

std::pair<QString, bool> arrTestResult(const QString& service, const Json& reply)
{
    if (exactlyTrue(reply, "ok")) {
        // A reply without a version would leave "Connected to Radarr " with a space at its end,
        // which the trim below removes.
        const QString line = QStringLiteral("Connected to ") + arrServiceName(service) + u' ' +
                             json::toString(json::member(reply, "version")).value_or(QString());
        return {line.trimmed(), true};
    }
    return {QStringLiteral("Couldn't connect: ") +
                replyText(reply, "error").value_or(QStringLiteral("unknown error")),
            false};
}

ProfileEdits profileEditsOf(const std::optional<models::RequestProfile>& profile)
{
    ProfileEdits e;
    // Without a profile the struct's own defaults stand, and they describe a new one.
    if (!profile)
        return e;
    e.isNew = false;
    e.name = profile->name;
    e.service = profile->service;
    e.quality = profile->qualityProfileId;
    e.folder = profile->rootFolderPath;
    e.search = profile->searchOnAdd;
    e.isDefault = profile->isDefault;
    // These fallbacks give the editor a valid choice when the profile lacks the field, as the body
    // carries only the one that fits its service.
    e.availability = profile->minimumAvailability.value_or(QStringLiteral("released"));
    e.monitor = profile->monitor.value_or(QStringLiteral("all"));
    return e;
}

std::optional<Json> requestProfileBody(const ProfileEdits& edits)
{
    const QString name = edits.name.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    Json body = Json::object();
    body["name"] = text(name);
    // The service goes out only on creation; a change leaves it out. An existing profile must
    // still have it in the edits, because the two tests below use it to pick the field to send.
    if (edits.isNew)
        body["service"] = text(edits.service);
    // With no quality chosen the body holds 0, so the key is always there.
    body["quality_profile_id"] = edits.quality.value_or(0);
    body["root_folder_path"] = text(edits.folder.trimmed());
    body["search_on_add"] = edits.search;
    body["is_default"] = edits.isDefault;
    if (edits.service == u"radarr")
        body["minimum_availability"] = text(edits.availability);
    if (edits.service == u"sonarr")
        body["monitor"] = text(edits.monitor);
    return body;
}

QString profileTitle(const models::RequestProfile& profile)
{
    return profile.isDefault ? profile.name + QStringLiteral("  · default") : profile.name;
}

// A profile for Radarr with folder "/movies" and search on reads "Radarr · /movies · searches
// right away".
QString profileSubtitle(const models::RequestProfile& profile)
{
    QString out = arrServiceName(profile.service) + QStringLiteral(" · ") +
                  (profile.rootFolderPath.isEmpty() ? QStringLiteral("default folder")
                                                    : profile.rootFolderPath);
    if (profile.searchOnAdd)
        out += QStringLiteral(" · searches right away");
    return out;
}

QList<std::pair<QString, QString>> availabilityChoices()
{
    return pairs(
        {{"Announced", "announced"}, {"In cinemas", "inCinemas"}, {"Released", "released"}});
}

QList<std::pair<QString, QString>> monitorChoices()
{
    return pairs({{"All", "all"},
                  {"Future", "future"},
                  {"First season", "firstSeason"},
                  {"Latest season", "latestSeason"},
                  {"Pilot", "pilot"}});
}

// The password is left blank, so saving the form untouched sends none.
SmtpEdits smtpEditsOf(const models::SmtpSettings& saved)
{
    SmtpEdits e;
    e.enabled = saved.enabled;
    e.host = saved.host;
    e.port = QString::number(saved.port);
    e.security = saved.security;
    e.username = saved.username;
    e.fromName = saved.fromName;
    e.fromAddress = saved.fromAddress;
    return e;
}

Json smtpFormBody(const SmtpEdits& edits)
{
    bool isNumber = false;
    // Text that isn't a whole decimal number, or is too large, is sent as port 0: " 587 " gives
    // 587, "abc" and a blank field give 0. The range isn't checked here.
    const qint64 port = edits.port.trimmed().toLongLong(&isNumber, 10);
    Json body = Json::object();
    body["enabled"] = edits.enabled;
    body["host"] = text(edits.host.trimmed());
    body["port"] = isNumber ? port : 0;
    body["security"] = text(edits.security);
    body["username"] = text(edits.username.trimmed());
    // A password may begin or end with a space: it goes as typed.
    if (!edits.password.isEmpty())
        body["password"] = text(edits.password);
    body["from_name"] = text(edits.fromName.trimmed());
    body["from_address"] = text(edits.fromAddress.trimmed());
    return body;
}

// The test uses the form's current values in the same shape as a save, plus "to" when a recipient
// was typed.
Json smtpTestBody(const SmtpEdits& edits, const QString& to)
{
    Json body = smtpFormBody(edits);
    if (!to.trimmed().isEmpty())
        body["to"] = text(to.trimmed());
    return body;
}

std::optional<QString> smtpSaveProblem(const SmtpEdits& edits)
{
    // Tested only while mail is enabled, so a user can switch mail off without filling in the
    // rest.
    if (edits.enabled && (edits.host.trimmed().isEmpty() || edits.fromAddress.trimmed().isEmpty()))
        return QStringLiteral("Enter the server and the From address.");
    return std::nullopt;
}

SmtpEdits withGmailPreset(SmtpEdits edits)
{
    edits.host = gmailSmtpHost();
    edits.port = QStringLiteral("587");
    edits.security = QStringLiteral("starttls");
    // A sender address already typed is kept. An empty one takes the username, but only if that
    // has an @ and so looks like an address.
    if (edits.fromAddress.isEmpty() && edits.username.contains(u'@'))
        edits.fromAddress = edits.username;
    return edits;
}

QString smtpStatusText(const models::SmtpSettings& saved)
{
    // The order matters: a setup that is missing or switched off says so, even if its last send
    // failed. Only a status equal to false counts as a failure.
    if (!saved.configured)
        return QStringLiteral("Not set up");
    if (!saved.enabled)
        return QStringLiteral("Off");
    if (saved.statusOk == false)
        return QStringLiteral("Last send failed");
    return QStringLiteral("On");
}

std::pair<QString, bool> smtpTestResult(const Json& reply)
{
    // Without a usable "to" in the reply the line reads "Sent a test email to you."
    if (exactlyTrue(reply, "ok"))
        return {QStringLiteral("Sent a test email to ") +
                    replyText(reply, "to").value_or(QStringLiteral("you")) + u'.',
                true};
    return {QStringLiteral("It didn't send: ") +
                replyText(reply, "error").value_or(QStringLiteral("unknown error")),
            false};
}

QList<std::pair<QString, QString>> smtpSecurityChoices()
{
    return pairs({{"STARTTLS", "starttls"}, {"TLS/SSL", "tls"}, {"None", "none"}});
}

// Empty for zero or less, so the line vanishes when nothing waits; 3 gives "3 waiting to send."
QString emailPendingLine(qint64 pending)
{
    return pending > 0 ? QString::number(pending) + QStringLiteral(" waiting to send.") : QString();
}

// The age is measured against the caller's now, which lets a whole list share one moment. An error
// is added at the end when the entry has one.
QString emailEntrySubtitle(const models::EmailLogEntry& entry, const QDateTime& now)
{
    QString out = entry.to + QStringLiteral(" · ") + agoLabel(entry.createdAt, now);
    if (entry.error)
        out += QStringLiteral(" · ") + *entry.error;
    return out;
}

} // namespace ombla
