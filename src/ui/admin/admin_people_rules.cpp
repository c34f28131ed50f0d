/*
 * Decides what the admin people pages offer to whom, builds the JSON bodies of their saves and
 * words their lines. The functions work from their arguments alone and never contact the server;
 * the one thing kept between calls is a constant list of chips. Each patch builder makes a body
 * with a single top-level key, so a save names just the field it changes. Small helpers at the top
 * carry the shared rules for blank text, missing users and plurals.
 */
#include "ui/admin/admin_people_rules.h"

#include "core/format.h"
#include "services/together/reactions_service.h"
#include "ui/admin/admin_kit.h"
#include "ui/together/reactions/reaction_controls.h"

#include <QLocale>

namespace ombla {

using models::Role;

namespace {

// Trims before the test, so text of spaces alone counts as none: "  Home " gives "Home", "   "
// gives none.
std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Blank text becomes an explicit null rather than a missing key, so the body still names the field
// being cleared.
Json textOrNull(const QString& text)
{
    const auto value = trimmedOrNone(text);
    return value ? Json(value->toStdString()) : Json(nullptr);
}

QString nameOr(const std::optional<models::User>& user, const QString& otherwise)
{
    return user ? personName(*user) : otherwise;
}

// Adds a plain "s", so it fits only nouns with a regular plural: "1 device", "0 devices", "4
// devices".
QString plural(qint64 n, const QString& one)
{
    return QString::number(n) + u' ' + one + (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// ---- the person detail ------------------------------------------------------

PersonDetailRights personDetailRights(const models::Permissions& acting, Role person, bool isSelf,
                                      bool social)
{
    PersonDetailRights r;
    // Managing needs acting.admin, a person who isn't the owner and, for a person who is an admin,
    // acting.owner as well. So an admin may manage a member but not another admin, and
    // acting.owner without acting.admin is not enough.
    const bool mayManage =
        acting.admin && person != Role::owner && (acting.owner || person != Role::admin);
    const QList<Role> assignable = models::AdminRights{acting, person}.assignableRoles();
    // One's own account gets no chips, whatever roles could be assigned. With chips, the person's
    // present role is among them even if it couldn't be assigned, except for an owner, whom the
    // loop doesn't cover.
    if (!assignable.isEmpty() && !isSelf) {
        // The offered roles and the person's own, each once, in the order
        // Admin, Member, Guest.
        for (Role role : {Role::admin, Role::member, Role::guest})
            if (assignable.contains(role) || role == person)
                r.roleChips.push_back(role);
    }
    // The exception for oneself keeps an admin who looks at their own account from being told that
    // only the owner can change admins.
    if (person == Role::owner && !acting.owner)
        r.note = QStringLiteral("Only the owner can change the owner.");
    else if (person == Role::admin && !acting.owner && !isSelf)
        r.note = QStringLiteral("Only the owner can change admins.");
    // An admin who isn't the owner has mayManage false on their own account. There isSelf keeps
    // the label, sign-out, removed devices and password on, while city, requests and remove stay
    // off.
    r.label = mayManage || isSelf;
    r.city = mayManage;
    r.requests = mayManage && person != Role::guest;
    r.signOut = mayManage || isSelf;
    r.connections = social;
    r.invitePolicy = social && mayManage && person != Role::guest && person != Role::owner;
    r.removed = mayManage || isSelf;
    r.resetPassword = mayManage || isSelf;
    // Rests on acting.owner alone instead of mayManage; the new owner must be a member or an
    // admin, never a guest.
    r.makeOwner = acting.owner && person != Role::owner && person != Role::guest;
    // Even someone who may manage this account can't remove it when it is their own.
    r.remove = mayManage && !isSelf;
    return r;
}

QString resetPasswordLabel(bool isSelf)
{
    return isSelf ? QStringLiteral("Change password") : QStringLiteral("Reset password");
}

Json rolePatch(Role role)
{
    return {{"role", models::wireName(role).toStdString()}};
}

Json labelPatch(const QString& text)
{
    return {{"label", textOrNull(text)}};
}

Json cityPatch(const QString& text)
{
    return {{"city", textOrNull(text)}};
}

Json requestSettingsPatch(const QString& key, bool value)
{
    // The setting sits one level down: "can_request" and false give {"request_settings":
    // {"can_request": false}}, with no other setting named.
    return {{"request_settings", {{key.toStdString(), value}}}};
}

Json invitePolicyPatch(const std::optional<QString>& policy)
{
    // None goes out as null, the choice of the "Server default" chip. Other text is sent as given,
    // without trimming.
    return {{"invite_policy", policy ? Json(policy->toStdString()) : Json(nullptr)}};
}

Json passwordPatch(const QString& password)
{
    // Sent untrimmed, in line with newPasswordAccepted, which counts spaces too; trimming here
    // could send a shorter password than the one accepted.
    return {{"password", password.toStdString()}};
}

std::optional<QString> labelValue(const QString& text)
{
    return trimmedOrNone(text);
}

bool newPasswordAccepted(const QString& password)
{
    return password.size() >= 8;
}

bool canRequest(const Json& requestSettings)
{
    const Json& v = json::member(requestSettings, "can_request");
    // A value that isn't a boolean leaves requests allowed.
    return !(v.is_boolean() && !v.get<bool>());
}

bool autoApprove(const Json& requestSettings)
{
    const Json& v = json::member(requestSettings, "auto_approve");
    // The opposite default of canRequest: a value that isn't a boolean leaves automatic approval
    // off.
    return v.is_boolean() && v.get<bool>();
}

QString personDeviceLine(const models::DeviceSummary& device, const QDateTime& now)
{
    return device.name + QStringLiteral(" · ") + device.platform + QStringLiteral(" · seen ") +
           agoLabel(device.lastSeen, now);
}

QList<models::DeviceSummary> personDevices(const QList<models::DeviceSummary>& all, qint64 userId,
                                           bool removed)
{
    QList<models::DeviceSummary> out;
    // Both the user and the removed flag must match, so one call never mixes signed-in and removed
    // devices.
    for (const auto& d : all)
        if (d.user.id == userId && d.removed == removed)
            out.push_back(d);
    return out;
}

// ---- the invite policy ------------------------------------------------------

const QList<InvitePolicyChip>& invitePolicyChips()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The first chip has no value, which invitePolicyPatch turns into null.
    static const QList<InvitePolicyChip> chips = {
        {std::nullopt, QStringLiteral("Server default"), QStringLiteral("default")},
        {QStringLiteral("auto"), QStringLiteral("Auto-approve"), QStringLiteral("auto")},
        {QStringLiteral("ask"), QStringLiteral("Needs approval"), QStringLiteral("ask")},
        {QStringLiteral("off"), QStringLiteral("Can't invite"), QStringLiteral("off")},
    };
    return chips;
}

// ---- the people page --------------------------------------------------------

QString personName(const models::User& user)
{
    return user.name();
}

QList<Role> offeredRoles(const models::Permissions& acting)
{
    // Looks at acting.owner alone; whether the acting user is an admin at all is not tested here.
    QList<Role> out{Role::member, Role::guest};
    if (acting.owner)
        out.push_back(Role::admin);
    return out;
}

QString personSeenLine(const models::AdminUser& user, const QDateTime& now)
{
    QString line = QStringLiteral("Seen ") + agoLabel(user.lastSeen, now) + QStringLiteral(" · ") +
                   plural(user.deviceCount, QStringLiteral("device"));
    if (user.expiresAt)
        line += QStringLiteral(" · until ") + monthDay(*user.expiresAt);
    return line;
}

QString personLinksLine(const models::AdminPersonLinks& links)
{
    // The connection count is there even at 0, so the line is never empty; the parts after it
    // appear only when they apply.
    QStringList parts{plural(links.connections, QStringLiteral("connection"))};
    if (links.invitedBy)
        parts << QStringLiteral("invited by ") + personName(*links.invitedBy);
    if (links.pendingRequests > 0)
        parts << plural(links.pendingRequests, QStringLiteral("request")) +
                     QStringLiteral(" waiting");
    return parts.join(QStringLiteral(" · "));
}

QList<models::Invite> adminPendingInvites(const QList<models::Invite>& invites)
{
    QList<models::Invite> out;
    // Together with invitesToApprove this splits the pending invites: awaitingApproval puts each
    // in exactly one of the two lists, and an invite that isn't pending is in neither.
    for (const auto& i : invites)
        if (i.pending() && !i.awaitingApproval)
            out.push_back(i);
    return out;
}

QList<models::Invite> invitesToApprove(const QList<models::Invite>& invites)
{
    QList<models::Invite> out;
    for (const auto& i : invites)
        if (i.pending() && i.awaitingApproval)
            out.push_back(i);
    return out;
}

QString inviteCodeLine(const models::Invite& invite)
{
    if (invite.displayName)
        return invite.code + QStringLiteral(" · for ") + *invite.displayName;
    return invite.code;
}

QString inviteTermsLine(const models::Invite& invite)
{
    // An invite without an end says "expires never" here, while inviteShareTerms leaves the end
    // out.
    QString line = models::label(invite.role) + QStringLiteral(" · expires ") +
                   (invite.expiresAt ? monthDay(*invite.expiresAt) : QStringLiteral("never"));
    if (invite.createdBy)
        line += QStringLiteral(" · by ") + personName(*invite.createdBy);
    return line;
}

QString inviteApprovalLine(const models::Invite& invite)
{
    // With neither name known this reads "Someone wants to invite someone"; the first fallback has
    // a capital because it opens the sentence.
    return nameOr(invite.createdBy, QStringLiteral("Someone")) +
           QStringLiteral(" wants to invite ") +
           invite.displayName.value_or(QStringLiteral("someone"));
}

QString inviteApprovalQuestion(const models::Invite& invite)
{
    const QString creator = nameOr(invite.createdBy, QStringLiteral("Whoever made it"));
    return creator +
           QStringLiteral(" can share it once it's approved. The new person is connected with ") +
           creator + QStringLiteral(" only.");
}

QString accessRequestSubtitle(const models::AccessRequest& request, const QDateTime& now)
{
    QString line = u'@' + request.username;
    if (request.email)
        line += QStringLiteral(" · ") + *request.email;
    return line + QStringLiteral(" · ") + agoLabel(request.createdAt, now);
}

QString resetRequestName(const models::ResetRequest& request)
{
    // The display name is a plain string here, not an optional, so an empty one is what selects
    // the username.
    return request.displayName.isEmpty() ? request.username : request.displayName;
}

QString resetRequestSubtitle(const models::ResetRequest& request, const QDateTime& now)
{
    return u'@' + request.username + QStringLiteral(" · ") + agoLabel(request.createdAt, now);
}

QList<models::AuditEntry> auditShown(const QList<models::AuditEntry>& entries)
{
    // With fewer than 10 entries mid returns those there are.
    return entries.mid(0, 10);
}

QString connectionLine(const models::AdminConnection& connection)
{
    QString line = connection.sourceText();
    // The day is taken after converting to local time, so a connection made just after midnight
    // UTC shows the previous day in a zone behind UTC. The month is worded in the application's
    // default locale.
    if (connection.since)
        line +=
            QStringLiteral(" · since ") +
            QLocale().toString(connection.since->toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
    return line;
}

QString connectionRequestLine(const models::AdminConnRequest& request)
{
    const QString from = personName(request.from);
    const QString to = personName(request.to);
    // An introduction is tested first, so its kind is not looked at; the "said yes" note exists
    // only in this form.
    if (request.introducedBy) {
        QString line = personName(*request.introducedBy) + QStringLiteral(" introduced ") + from +
                       QStringLiteral(" and ") + to;
        if (request.accepted)
            line += QStringLiteral(" (") + to + QStringLiteral(" said yes)");
        return line;
    }
    if (request.kind == u"partner")
        return from + QStringLiteral(" asked ") + to + QStringLiteral(" to be partners");
    return from + QStringLiteral(" asked ") + to + QStringLiteral(" to connect");
}

QString linkName(const QList<models::AdminUser>& users, qint64 id)
{
    // The first match wins; the fallback word keeps the caller's sentence readable when the id
    // isn't in the list.
    for (const auto& u : users)
        if (u.user.id == id)
            return personName(u.user);
    return QStringLiteral("them");
}

// ---- reactions ----------------------------------------------------------------

QString personReactionsText(const std::optional<AdminReactionCounts>& counts)
{
    // Counts that haven't arrived are kept apart from a count of 0, which is a real answer.
    if (!counts)
        return QStringLiteral("…");
    if (counts->total == 0)
        return QStringLiteral("No reactions.");
    return reactionCount(counts->total);
}

QString clearReactionsMessage(qint64 count)
{
    // The same warning as clearing one's own reactions.
    return clearQuestion(false, count).message;
}

// ---- the invite dialog ------------------------------------------------------

QString roleExplanation(Role role)
{
    switch (role) {
    case Role::guest:
        return QStringLiteral("Guests can watch and download, nothing else.");
    case Role::admin:
        return QStringLiteral("Admins can manage people and the library.");
    // Covers Role::member, and also any role without a case of its own.
    default:
        return QStringLiteral("Members can watch, download, request and do everything together.");
    }
}

QString inviteShareTerms(const models::Invite& invite)
{
    QString line = models::label(invite.role) + QStringLiteral(" · works once");
    if (invite.expiresAt)
        line += QStringLiteral(" · until ") + monthDay(*invite.expiresAt);
    return line;
}

} // namespace ombla
