/*
 * Maps roles between text and enum, works out what a user may do, and reads the admin lists of
 * users and invites. Unknown roles fall back to member, which carries no admin or owner right.
 * Permissions come from an explicit object in the user's raw JSON if there is one, and otherwise
 * from the role; AdminRights then uses them to decide which roles may be handed out. Rows are read
 * one by one, and the user list is also filtered and sorted.
 */
#include "api/models/role_models.h"

#include <algorithm>

namespace ombla::models {

using reading::Fields;

namespace {

// ASCII and Unicode case folding by QString, which ignores the locale.
QString _sortName(const User& u)
{
    return u.name().toLower();
}

} // namespace

QString label(Role r)
{
    switch (r) {
    case Role::owner:
        return QStringLiteral("Owner");
    case Role::admin:
        return QStringLiteral("Admin");
    case Role::member:
        return QStringLiteral("Member");
    case Role::guest:
        return QStringLiteral("Guest");
    }
    return QStringLiteral("Member");
}

Role parseRole(const QString& text)
{
    // The match is exact, so "Owner" with a capital reads as member. The text from label is for
    // display and must not be fed back in here.
    if (text == u"owner")
        return Role::owner;
    if (text == u"admin")
        return Role::admin;
    if (text == u"guest")
        return Role::guest;
    return Role::member;
}

Role parseRole(const Json& v)
{
    // get_ref throws when the value isn't a string, so null, numbers and objects have to leave
    // here first.
    if (!v.is_string())
        return Role::member;
    return parseRole(QString::fromStdString(v.get_ref<const std::string&>()));
}

QString wireName(Role r)
{
    switch (r) {
    case Role::owner:
        return QStringLiteral("owner");
    case Role::admin:
        return QStringLiteral("admin");
    case Role::member:
        return QStringLiteral("member");
    case Role::guest:
        return QStringLiteral("guest");
    }
    return QStringLiteral("member");
}

Role roleOf(const User& user)
{
    return parseRole(user.role);
}

std::optional<QString> labelOf(const User& user)
{
    return reading::nonEmptyText(json::member(user.raw, "label"));
}

Permissions Permissions::of(const std::optional<User>& user)
{
    if (!user)
        return {};
    const Json& explicitRights = json::member(user->raw, "permissions");
    // An object replaces the role completely, even when it is empty: an owner whose object says
    // admin true and owner false gets only the admin right.
    if (explicitRights.is_object()) {
        const Fields f(explicitRights);
        return {f.flag("admin"), f.flag("owner")};
    }
    const Role role = roleOf(*user);
    return {role == Role::owner || role == Role::admin, role == Role::owner};
}

QList<Role> AdminRights::assignableRoles() const
{
    // An owner's role can't be changed by anyone, not even by another owner.
    if (!actor.admin || target == Role::owner)
        return {};
    // Only an owner may touch an admin. An admin acting on a member gets member and guest to
    // choose from; an owner gets admin, member and guest.
    if (!actor.owner && target == Role::admin)
        return {};
    QList<Role> out;
    if (actor.owner)
        out.push_back(Role::admin);
    out.push_back(Role::member);
    out.push_back(Role::guest);
    return out;
}

AdminUser AdminUser::fromJson(const Json& object)
{
    const Fields f(object);
    AdminUser a;
    // The user's own fields lie beside the admin fields in one object, so the same object is read
    // twice.
    a.user = User::fromJson(object);
    a.lastSeen = f.dateTime("last_seen");
    a.deviceCount = f.whole("device_count").value_or(0);
    a.city = f.nonEmptyText("city");
    a.email = f.nonEmptyText("email");
    a.expiresAt = f.dateTime("expires_at");
    a.requestSettings = reading::object(f["request_settings"]);
    return a;
}

QList<AdminUser> parseAdminUsers(const Json& answer)
{
    QList<AdminUser> rows;
    for (auto& row : reading::records<AdminUser>(json::member(answer, "items"))) {
        if (row.user.id != 0)
            rows.push_back(std::move(row));
    }
    // Names compare by UTF-16 code units after lower-casing: the same order
    // on every machine, whatever its locale.
    std::stable_sort(rows.begin(), rows.end(), [](const AdminUser& a, const AdminUser& b) {
        // The role decides first, lower index before higher, and names only break ties. "Bob" and
        // "bob" in the same role compare equal and keep the order of the answer.
        const int ra = roleIndex(a.role());
        const int rb = roleIndex(b.role());
        if (ra != rb)
            return ra < rb;
        return QString::compare(_sortName(a.user), _sortName(b.user), Qt::CaseSensitive) < 0;
    });
    return rows;
}

Invite Invite::fromJson(const Json& object)
{
    const Fields f(object);
    Invite i;
    i.id = f.whole("id").value_or(0);
    i.code = f.nonEmptyText("code").value_or(QString());
    i.url = f.nonEmptyText("url");
    i.expiresAt = f.dateTime("expires_at");
    i.role = parseRole(f["role"]);
    i.displayName = f.nonEmptyText("display_name");
    // A status sent by the server wins. Without one, a null used_at means pending and anything
    // else means used.
    if (auto status = f.nonEmptyText("status"))
        i.status = *status;
    else
        i.status = f["used_at"].is_null() ? QStringLiteral("pending") : QStringLiteral("used");
    // Only a pending invite can expire here, whether the server said pending or it was derived
    // above; a used one stays used after its end. The result is stored at reading time, so an
    // invite that runs out later keeps its status until it is read again.
    if (i.status == u"pending" && i.expiresAt && *i.expiresAt < readingMomentUtc())
        i.status = QStringLiteral("expired");
    i.createdBy = f.record<User>("created_by");
    i.awaitingApproval = f.flag("awaiting_approval");
    return i;
}

QList<Invite> parseInvites(const Json& answer)
{
    return reading::records<Invite>(json::member(answer, "items"));
}

} // namespace ombla::models

#include "moc_role_models.cpp"
