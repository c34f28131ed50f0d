#pragma once

// Roles and the administration rights that follow from them, and the
// people pages' records: the person row and the invite.

#include "api/models/user_models.h"

namespace ombla::models {

// Declaration order is the sort order and picks the role chip's colour.
enum class Role { owner, admin, member, guest };

// "Owner", "Admin", "Member", "Guest".
QString label(Role r);
inline int roleIndex(Role r)
{
    return static_cast<int>(r);
}
// "owner", "admin" and "guest" exactly; anything else is a member.
Role parseRole(const Json& v);
Role parseRole(const QString& text);
QString wireName(Role r);

Role roleOf(const User& user);
// The short label set for the person, from the user's raw object.
std::optional<QString> labelOf(const User& user);

struct Permissions
{
    Q_GADGET
    Q_PROPERTY(bool admin MEMBER admin)
    Q_PROPERTY(bool owner MEMBER owner)
public:
    bool admin = false;
    bool owner = false;

    // An explicit "permissions" object wins over the role, even when it
    // grants nothing; no user has no rights.
    static Permissions of(const std::optional<User>& user);
    bool operator==(const Permissions&) const = default;
};

// Which roles an acting user may give the person being edited.
struct AdminRights
{
    Permissions actor;
    Role target = Role::member;

    QList<Role> assignableRoles() const;
    bool operator==(const AdminRights&) const = default;
};

struct AdminUser
{
    Q_GADGET
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(QVariant lastSeen READ qmlLastSeen)
    Q_PROPERTY(qint64 deviceCount MEMBER deviceCount)
    Q_PROPERTY(QVariant city READ qmlCity)
    Q_PROPERTY(QVariant email READ qmlEmail)
    Q_PROPERTY(QVariant expiresAt READ qmlExpiresAt)
    Q_PROPERTY(QVariant requestSettings READ qmlRequestSettings)
    Q_PROPERTY(QString role READ roleWire)
    Q_PROPERTY(QString roleLabel READ roleLabel)
    Q_PROPERTY(int roleIndex READ roleIndexOf)
    Q_PROPERTY(QVariant label READ qmlLabel)
public:
    User user;
    std::optional<QDateTime> lastSeen;
    qint64 deviceCount = 0;
    std::optional<QString> city;
    std::optional<QString> email;
    std::optional<QDateTime> expiresAt;
    // Boolean keys such as "can_request" and "auto_approve".
    Json requestSettings = Json::object();

    static AdminUser fromJson(const Json& object);

    Role role() const { return roleOf(user); }
    std::optional<QString> label() const { return labelOf(user); }

    QString roleWire() const { return wireName(role()); }
    QString roleLabel() const { return models::label(role()); }
    int roleIndexOf() const { return roleIndex(role()); }
    QVariant qmlLastSeen() const { return qmlOptional(lastSeen); }
    QVariant qmlCity() const { return qmlOptional(city); }
    QVariant qmlEmail() const { return qmlOptional(email); }
    QVariant qmlExpiresAt() const { return qmlOptional(expiresAt); }
    QVariant qmlRequestSettings() const { return json::toVariant(requestSettings); }
    QVariant qmlLabel() const { return qmlOptional(label()); }
    bool operator==(const AdminUser&) const = default;
};

// The rows of the people list: id 0 dropped, owners first, then admins,
// members and guests, each by lower-cased name; equal rows keep the
// server's order.
QList<AdminUser> parseAdminUsers(const Json& answer);

struct Invite
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString code MEMBER code)
    Q_PROPERTY(QVariant url READ qmlUrl)
    Q_PROPERTY(QVariant expiresAt READ qmlExpiresAt)
    Q_PROPERTY(QString role READ roleWire)
    Q_PROPERTY(QString roleLabel READ roleLabel)
    Q_PROPERTY(QVariant displayName READ qmlDisplayName)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QVariant createdBy READ qmlCreatedBy)
    Q_PROPERTY(bool awaitingApproval MEMBER awaitingApproval)
    Q_PROPERTY(bool pending READ pending)
public:
    qint64 id = 0;
    QString code;
    std::optional<QString> url;
    std::optional<QDateTime> expiresAt;
    Role role = Role::member;
    std::optional<QString> displayName;
    // "pending", "used", "expired" or the server's own word; a pending invite
    // past its expiry reads as expired.
    QString status = QStringLiteral("pending");
    std::optional<User> createdBy;
    bool awaitingApproval = false;

    static Invite fromJson(const Json& object);
    bool pending() const { return status == u"pending"; }

    QString roleWire() const { return wireName(role); }
    QString roleLabel() const { return models::label(role); }
    QVariant qmlUrl() const { return qmlOptional(url); }
    QVariant qmlExpiresAt() const { return qmlOptional(expiresAt); }
    QVariant qmlDisplayName() const { return qmlOptional(displayName); }
    QVariant qmlCreatedBy() const { return qmlOptional(createdBy); }
    bool operator==(const Invite&) const = default;
};

// The invites of "items", in the server's order.
QList<Invite> parseInvites(const Json& answer);

} // namespace ombla::models
