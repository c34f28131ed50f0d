#pragma once

// The rules of the people page: which sections show, the chips and menu of
// a connection, the confirmations and done texts of its actions, the
// subtitles of the request, circle, invitation and blocked rows, and the
// username the add field sends.

#include "api/models/circle_models.h"
#include "api/models/connection_models.h"
#include "api/models/role_models.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

struct PeopleSections
{
    bool waiting = false;
    bool sent = false;
    bool invites = false;
    bool blocked = false;
    bool operator==(const PeopleSections&) const = default;
};

// Invites: whether the invitations entry has a value, and its policy.
PeopleSections peopleSections(const models::ConnectionRequests& requests, int circleInvites,
                              bool invitesKnown, const QString& policy, int blocked);

struct MenuEntry
{
    QString text;
    QString value;
    bool operator==(const MenuEntry&) const = default;
};

// The connection row's menu; empty for a demo connection (no menu button).
QList<MenuEntry> connectionMenu(const models::Connection& c, int connectionCount,
                                bool relationships);

struct Confirmation
{
    QString title;
    QString message;
    QString confirm;
    bool destructive = true;
    bool operator==(const Confirmation&) const = default;
};
// The question a menu action asks first; none for the actions that ask nothing.
std::optional<Confirmation> confirmationFor(const QString& value, const QString& name);

// The done text of a menu action that succeeded; none where only errors show.
std::optional<QString> doneTextFor(const QString& value, const models::Connection& c,
                                   const QString& pickedName = {});

// The connections the introduce picker offers: all but the person introduced.
QList<models::Connection> introduceChoices(qint64 userId, const QList<models::Connection>& all);

QString incomingSubtitle(const models::ConnectionRequest& r);
QString outgoingSubtitle(const models::ConnectionRequest& r);
QString circleInviteSubtitle(const models::Circle& c);
QString inviteSubtitle(const models::Invite& i);
QString inviteRowName(const models::Invite& i);
// The line of an invitations card without a pending invitation.
QString invitesEmptyLine(const QString& policy);
QList<models::Invite> pendingInvites(const QList<models::Invite>& all);
// What "Copy the link" and "Copy link" put on the clipboard.
QString inviteLink(const models::Invite& i);

// Whether a person row's control goes under its texts: when beside them it
// would leave the name and subtitle less than 160 px (the avatar, its gap
// and the gap before the control take 66).
bool personTrailingStacks(double rowWidth, double trailingWidth);

// The add field's text with every whitespace character dropped.
QString dropWhitespace(const QString& text);
// The username to send: trimmed, one leading "@" removed; none when empty.
std::optional<QString> usernameToSend(const QString& text);

// The rules above for the views, by QVariant.
class PeopleRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {waiting, sent, invites, blocked}. Each argument is an entry's value
    // or undefined while none is known.
    Q_INVOKABLE QVariantMap sections(const QVariant& requests, const QVariant& circleInvites,
                                     const QVariant& invites, const QVariant& blocks) const;
    // [{text, value}]
    Q_INVOKABLE QVariantList menu(const QVariant& connection, int connectionCount,
                                  bool relationships) const;
    // {title, message, confirm, destructive} or undefined.
    Q_INVOKABLE QVariant confirmation(const QString& value, const QString& name) const;
    Q_INVOKABLE QVariantList introduceChoices(qint64 userId, const QVariant& connections) const;
    Q_INVOKABLE QString incomingSubtitle(const QVariant& request) const;
    Q_INVOKABLE QString outgoingSubtitle(const QVariant& request) const;
    Q_INVOKABLE QString circleInviteSubtitle(const QVariant& circle) const;
    Q_INVOKABLE QString inviteSubtitle(const QVariant& invite) const;
    Q_INVOKABLE QString inviteRowName(const QVariant& invite) const;
    Q_INVOKABLE QString invitesEmptyLine(const QString& policy) const;
    Q_INVOKABLE QVariantList pendingInvites(const QVariant& invites) const;
    Q_INVOKABLE QString inviteLink(const QVariant& invite) const;
    Q_INVOKABLE QString dropWhitespace(const QString& text) const;
    Q_INVOKABLE bool trailingStacks(double rowWidth, double trailingWidth) const
    {
        return personTrailingStacks(rowWidth, trailingWidth);
    }
    // The row keys of the lists as shown, for keeping busy rows by key.
    Q_INVOKABLE QStringList shownKeys(const QVariant& requests,
                                      const QVariant& circleInvites) const;
};

} // namespace ombla
