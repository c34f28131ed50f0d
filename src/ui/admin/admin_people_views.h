#pragma once

// The people page's rules and writes for QML: AdminPeople.seenLine(user),
// AdminPeopleActions.approveAccess(page, id, "member", "Rae"), and the
// invite dialog's state holder.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>

namespace ombla {

class AdminPeople : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The person detail. {roleChips: [{role, label}], note, label, city,
    // requests, signOut, connections, invitePolicy, removed, resetPassword,
    // resetLabel, makeOwner, remove}
    Q_INVOKABLE QVariantMap detailRights(const QVariant& permissions, const QString& personRole,
                                         bool isSelf, bool social) const;
    // The AdminUser of that id in a users list, or undefined.
    Q_INVOKABLE QVariant person(const QVariant& users, double userId) const;
    Q_INVOKABLE QVariantList devices(const QVariant& devices, double userId, bool removed) const;
    Q_INVOKABLE QString deviceLine(const QVariant& device) const;
    Q_INVOKABLE bool canRequest(const QVariant& user) const;
    Q_INVOKABLE bool autoApprove(const QVariant& user) const;
    // The person's "invite_policy", or undefined.
    Q_INVOKABLE QVariant invitePolicy(const QVariant& user) const;
    // [{value (undefined for the server's rule), label, key}]
    Q_INVOKABLE QVariantList policyChips() const;
    Q_INVOKABLE bool passwordAccepted(const QString& password) const;

    // The page.
    Q_INVOKABLE QVariantList offeredRoles(bool owner) const;
    Q_INVOKABLE QString seenLine(const QVariant& user) const;
    Q_INVOKABLE QVariantList circles(const QVariant& user) const;
    // The person's links line; empty when there is nothing to show.
    Q_INVOKABLE QString linksLine(const QVariant& links, double userId) const;
    Q_INVOKABLE QVariantList pendingInvites(const QVariant& invites) const;
    Q_INVOKABLE QVariantList invitesToApprove(const QVariant& invites) const;
    Q_INVOKABLE QString inviteCodeLine(const QVariant& invite) const;
    Q_INVOKABLE QString inviteTermsLine(const QVariant& invite) const;
    Q_INVOKABLE QString approvalLine(const QVariant& invite) const;
    Q_INVOKABLE QString approvalQuestion(const QVariant& invite) const;
    Q_INVOKABLE QString creatorName(const QVariant& invite) const;
    Q_INVOKABLE QString accessSubtitle(const QVariant& request) const;
    Q_INVOKABLE QString resetName(const QVariant& request) const;
    Q_INVOKABLE QString resetSubtitle(const QVariant& request) const;
    Q_INVOKABLE QVariantList audit(const QVariant& entries) const;
    Q_INVOKABLE QString connectionLine(const QVariant& connection) const;
    Q_INVOKABLE QString requestLine(const QVariant& request) const;
    Q_INVOKABLE QString linkName(const QVariant& users, double id) const;

    // Reactions.
    Q_INVOKABLE QString reactionsText(const QVariant& counts) const;
    Q_INVOKABLE QString reactionCount(double n) const;
    Q_INVOKABLE QString clearMessage(double count) const;
    // The counts entry of a title, a person, or both: "<title>/<user>".
    Q_INVOKABLE QString countsKey(const QVariant& titleId, const QVariant& userId) const;

    // The invite dialog.
    Q_INVOKABLE QString roleExplanation(const QString& role) const;
    Q_INVOKABLE QString shareTerms(const QVariant& invite) const;
    // What "Copy link" and the QR code carry: the link, else the code.
    Q_INVOKABLE QString linkOrCode(const QVariant& invite) const;
    Q_INVOKABLE QString roleLabel(const QString& role) const;
};

// The writes of the people page. Each goes through runAdmin with the
// context item (an item of the admin screen, so the outcome finds its
// snack bar) and answers true on success; the entries they change are read
// again.
class AdminPeopleActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The person detail.
    Q_INVOKABLE QCoro::QmlTask setRole(QObject* context, double userId, const QString& role,
                                       const QString& name);
    Q_INVOKABLE QCoro::QmlTask saveLabel(QObject* context, double userId, const QString& text,
                                         bool isSelf);
    Q_INVOKABLE QCoro::QmlTask saveCity(QObject* context, double userId, const QString& text);
    Q_INVOKABLE QCoro::QmlTask setRequestSetting(QObject* context, double userId,
                                                 const QString& key, bool value);
    Q_INVOKABLE QCoro::QmlTask setInvitePolicy(QObject* context, double userId,
                                               const QVariant& policy);
    // The password reset of the detail ("Password changed") and of a reset
    // request ("<name>'s password was changed. Let them know."); both read
    // the reset requests again.
    Q_INVOKABLE QCoro::QmlTask resetPassword(QObject* context, double userId,
                                             const QString& password, const QString& name,
                                             bool fromRequest);
    Q_INVOKABLE QCoro::QmlTask signOutDevice(QObject* context, double deviceId,
                                             const QString& name);
    Q_INVOKABLE QCoro::QmlTask purgeDevice(QObject* context, double deviceId, const QString& name);
    Q_INVOKABLE QCoro::QmlTask makeOwner(QObject* context, double userId, const QString& name);
    Q_INVOKABLE QCoro::QmlTask deleteUser(QObject* context, double userId, const QString& name);

    // The page.
    Q_INVOKABLE QCoro::QmlTask revokeInvite(QObject* context, double inviteId);
    Q_INVOKABLE QCoro::QmlTask approveAccess(QObject* context, double requestId,
                                             const QString& role, const QString& name);
    Q_INVOKABLE QCoro::QmlTask denyAccess(QObject* context, double requestId, const QString& name);
    Q_INVOKABLE QCoro::QmlTask dismissReset(QObject* context, double requestId);
    Q_INVOKABLE QCoro::QmlTask approveInvite(QObject* context, double inviteId, bool connectMe);
    Q_INVOKABLE QCoro::QmlTask denyInvite(QObject* context, double inviteId);

    // Connections.
    Q_INVOKABLE QCoro::QmlTask removeConnection(QObject* context, double userId, double otherId);
    // No snack bar here: {ok: true} or {error: sentence} for the dialog.
    Q_INVOKABLE QCoro::QmlTask linkPeople(double a, double b, const QString& mode);
    // Bumps the people version and reads the invites again.
    Q_INVOKABLE void changed() const;

    // Reactions: deletes, drops the cached reactions (one title's, or all)
    // and, while the context is shown, says how many went.
    Q_INVOKABLE QCoro::QmlTask clearReactions(QObject* context, const QVariant& titleId,
                                              const QVariant& userId);

    // The invite dialog: the new invite, or undefined after a failure.
    Q_INVOKABLE QCoro::QmlTask createInvite(QObject* context, const QString& role,
                                            const QString& name, bool shareHost);
    Q_INVOKABLE void copyInvite(QObject* context, const QString& text) const;

    // A sentence in the context's snack bar: a step refused before anything
    // was sent, or the outcome of a dialog of another part of the app.
    Q_INVOKABLE void say(QObject* context, const QString& text) const;

    // "users", "invites", "access", "resets", "devices".
    Q_INVOKABLE void invalidate(const QString& what) const;
};

} // namespace ombla
