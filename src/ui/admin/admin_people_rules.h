#pragma once

// The people page's rules: what the person detail offers to whom, the
// bodies its saves send, and the page's lines and lists.

#include "admin/admin_people_entries.h"
#include "api/models/connection_models.h"
#include "api/models/device_models.h"
#include "api/models/role_models.h"
#include "api/models/server_info_models.h"
#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace ombla {

// ---- the person detail ------------------------------------------------------

// What the person detail shows, from the acting user's rights, the
// person's role, whether it is the acting user's own account and whether
// the server has the social features.
struct PersonDetailRights
{
    // The role chips (empty: the person's role chip, read-only instead).
    QList<models::Role> roleChips;
    // "Only the owner can change the owner." and the like; empty for none.
    QString note;
    bool label = false;
    bool city = false;
    bool requests = false;
    bool signOut = false;
    bool connections = false;
    bool invitePolicy = false;
    // The removed devices' list, when there are any.
    bool removed = false;
    bool resetPassword = false;
    bool makeOwner = false;
    bool remove = false;
    bool operator==(const PersonDetailRights&) const = default;
};
PersonDetailRights personDetailRights(const models::Permissions& acting, models::Role person,
                                      bool isSelf, bool social);

// "Reset password", or "Change password" for the acting user's own account.
QString resetPasswordLabel(bool isSelf);

// The bodies the person detail's saves send: only the keys named, and an
// empty label or city (after trimming) as null, which clears it.
Json rolePatch(models::Role role);
Json labelPatch(const QString& text);
Json cityPatch(const QString& text);
Json requestSettingsPatch(const QString& key, bool value);
Json invitePolicyPatch(const std::optional<QString>& policy);
Json passwordPatch(const QString& password);
// The label as setMyLabel takes it: trimmed, none when empty.
std::optional<QString> labelValue(const QString& text);

// A new password is taken as typed: at least 8 characters, spaces
// counting; an empty one is too short.
bool newPasswordAccepted(const QString& password);

// The request toggles: "Can request titles" is on unless the settings say
// false; automatic approval is on only when they say true.
bool canRequest(const Json& requestSettings);
bool autoApprove(const Json& requestSettings);

// "<device name> · <platform> · seen <relative last seen>".
QString personDeviceLine(const models::DeviceSummary& device, const QDateTime& now);
// The person's devices, signed-in or removed, in the server's order.
QList<models::DeviceSummary> personDevices(const QList<models::DeviceSummary>& all, qint64 userId,
                                           bool removed);

// ---- the invite policy ------------------------------------------------------

struct InvitePolicyChip
{
    // None: the server's rule.
    std::optional<QString> value;
    QString label;
    QString keySuffix;
};
const QList<InvitePolicyChip>& invitePolicyChips();

// ---- the people page --------------------------------------------------------

// A person's name: the display name, or the username.
QString personName(const models::User& user);
// The roles an approval or an invite may give: Member, Guest, and Admin
// last for the owner.
QList<models::Role> offeredRoles(const models::Permissions& acting);
// "Seen <ago> · <n> device(s)[ · until <MMM d>]".
QString personSeenLine(const models::AdminUser& user, const QDateTime& now);
// "1 connection" / "<n> connections", "invited by <name>", "<n> request(s)
// waiting", joined by " · ".
QString personLinksLine(const models::AdminPersonLinks& links);

// The invites the two cards list, in the server's order: usable ones that
// no admin has to approve, and usable ones waiting for approval.
QList<models::Invite> adminPendingInvites(const QList<models::Invite>& invites);
QList<models::Invite> invitesToApprove(const QList<models::Invite>& invites);
// "<code>[ · for <name>]" and "<role> · expires <MMM d or never>[ · by <name>]".
QString inviteCodeLine(const models::Invite& invite);
QString inviteTermsLine(const models::Invite& invite);
// "<creator> wants to invite <invitee>" and the dialog's sentence.
QString inviteApprovalLine(const models::Invite& invite);
QString inviteApprovalQuestion(const models::Invite& invite);

// "@<username>[ · <e-mail>] · <ago>".
QString accessRequestSubtitle(const models::AccessRequest& request, const QDateTime& now);
// The reset request's name: the user's display name, else its username.
QString resetRequestName(const models::ResetRequest& request);
QString resetRequestSubtitle(const models::ResetRequest& request, const QDateTime& now);

// The audit card's lines: the first 10.
QList<models::AuditEntry> auditShown(const QList<models::AuditEntry>& entries);

// A connection's grey line: its source and, when known, "since <MMM d, y>".
QString connectionLine(const models::AdminConnection& connection);
// "<from> asked <to> to connect" and the other forms.
QString connectionRequestLine(const models::AdminConnRequest& request);

// The name of a user id in the users list, or "them".
QString linkName(const QList<models::AdminUser>& users, qint64 id);

// ---- reactions ----------------------------------------------------------------

// The person row's text: "…" before any counts, "No reactions." for 0.
QString personReactionsText(const std::optional<AdminReactionCounts>& counts);
QString clearReactionsMessage(qint64 count);

// ---- the invite dialog ------------------------------------------------------

// "Guests can watch and download, nothing else." and the others.
QString roleExplanation(models::Role role);
// "<role label> · works once[ · until <MMM d>]".
QString inviteShareTerms(const models::Invite& invite);

} // namespace ombla
