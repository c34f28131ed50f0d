/*
 * Turns the server's JSON answers into its public self-description and the records of waiting
 * requests. The description is read leniently, behind a check that the answer is ours at all. Both
 * request readers use the strict calls instead, so a mistyped value throws, while an absent one
 * falls back to 0, empty text or none.
 */
#include "api/models/server_info_models.h"

namespace ombla::models {

using reading::Fields;

namespace {

// Blank text counts as absent: " Home " gives "Home", while "   " gives none.
std::optional<QString> _trimmedText(const Json& v)
{
    auto s = reading::text(v);
    if (!s)
        return std::nullopt;
    QString t = s->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

} // namespace

std::optional<ServerInfo> ServerInfo::tryParse(const Json& answer)
{
    const Fields f(answer);
    const Json& product = f["product"];
    // The type test must come first, because get_ref throws when the value is not a string. An
    // answer with another product name still passes when its "ok" flag is set.
    const bool ours = (product.is_string() && product.get_ref<const std::string&>() == "Ombla") ||
                      reading::flag(f["ok"]);
    if (!ours)
        return std::nullopt;
    ServerInfo info;
    // A missing or blank name leaves the member's default in place.
    if (auto name = _trimmedText(f["name"]))
        info.name = *name;
    info.icon = _trimmedText(f["icon"]);
    info.accessRequests = f.flag("access_requests");
    // Only the exact string "email" selects mail; a missing, mistyped or unknown value means
    // "admin".
    const Json& reset = f["password_reset"];
    info.passwordReset = reset.is_string() && reset.get_ref<const std::string&>() == "email"
                             ? QStringLiteral("email")
                             : QStringLiteral("admin");
    info.setupNeeded = f.flag("setup_needed");
    return info;
}

AccessRequest AccessRequest::fromJson(const Json& object)
{
    const Fields f(object);
    AccessRequest r;
    r.id = f.strictWhole("id").value_or(0);
    r.name = f.strictText("name").value_or(QString());
    r.username = f.strictText("username").value_or(QString());
    r.email = f.strictText("email");
    r.message = f.strictText("message");
    r.createdAt = f.strictDateTime("created_at");
    return r;
}

ResetRequest ResetRequest::fromJson(const Json& object)
{
    const Fields f(object);
    const Fields user = f.fields("user");
    ResetRequest r;
    r.id = f.strictWhole("id").value_or(0);
    r.userId = reading::strictWhole(user["id"], "user.id").value_or(0);
    r.username = f.strictText("username").value_or(QString());
    // Both names are read strictly, so a mistyped one fails even when the
    // other would have been used.
    auto shown = reading::strictText(user["display_name"], "user.display_name");
    r.displayName = shown ? *shown : r.username;
    r.avatar = reading::strictText(user["avatar"], "user.avatar");
    r.createdAt = f.strictDateTime("created_at");
    return r;
}

} // namespace ombla::models

#include "moc_server_info_models.cpp"
