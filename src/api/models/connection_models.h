#pragma once

// The social graph as the server reports it: the user's connections,
// connection requests and blocked people, and the administrator's view of
// everybody's links and the people audit log.
//
// Ids and counts here are strict: a present value that is not a number
// throws ModelReadError, so the fetch or live event carrying it fails whole
// rather than showing a list built from a malformed answer.

#include "api/models/user_models.h"

#include <QObject>

namespace ombla::models {

// How the user knows a connection.
struct RelationshipLabel
{
    Q_GADGET
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QVariant word READ qmlWord)
    Q_PROPERTY(QString text READ text)
public:
    // "family", "friend" or any other word (shown as Other).
    QString kind;
    // The user's own word for the person.
    std::optional<QString> word;

    // None unless the value is an object with a non-empty "kind".
    static std::optional<RelationshipLabel> tryParse(const Json& value);
    // The body of setting a label; the word null when none.
    Json toJson() const;
    // "Family", "Friend" or "Other", then " · " and the word when there is one.
    QString text() const;

    QVariant qmlWord() const { return qmlOptional(word); }
    bool operator==(const RelationshipLabel&) const = default;
};

struct Connection
{
    Q_GADGET
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(bool partner MEMBER partner)
    Q_PROPERTY(QVariant label READ qmlLabel)
    Q_PROPERTY(bool following MEMBER following)
    Q_PROPERTY(QString source MEMBER source)
public:
    User user;
    QString username;
    bool partner = false;
    std::optional<RelationshipLabel> label;
    // The user follows this person's activity.
    bool following = true;
    // How the connection was made.
    QString source = QStringLiteral("request");

    static Connection fromJson(const Json& object);
    QVariant qmlLabel() const { return qmlOptional(label); }
    bool operator==(const Connection&) const = default;
};

struct ConnectionRequest
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QVariant introducedBy READ qmlIntroducedBy)
    Q_PROPERTY(bool accepted MEMBER accepted)
    Q_PROPERTY(bool isPartner READ isPartner)
public:
    qint64 id = 0;
    // The other person.
    User user;
    QString username;
    // "connect" or "partner".
    QString kind = QStringLiteral("connect");
    std::optional<User> introducedBy;
    bool accepted = false;

    // Throws ModelReadError on a non-numeric id.
    static ConnectionRequest fromJson(const Json& object);
    bool isPartner() const { return kind == u"partner"; }
    QVariant qmlIntroducedBy() const { return qmlOptional(introducedBy); }
    bool operator==(const ConnectionRequest&) const = default;
};

// GET /api/connections/requests.
struct ConnectionRequests
{
    Q_GADGET
    Q_PROPERTY(QList<ombla::models::ConnectionRequest> incoming MEMBER incoming)
    Q_PROPERTY(QList<ombla::models::ConnectionRequest> outgoing MEMBER outgoing)
public:
    QList<ConnectionRequest> incoming;
    QList<ConnectionRequest> outgoing;

    static ConnectionRequests fromJson(const Json& body);
    bool operator==(const ConnectionRequests&) const = default;
};

struct BlockedPerson
{
    Q_GADGET
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(QString username MEMBER username)
public:
    User user;
    QString username;

    static BlockedPerson fromJson(const Json& object);
    bool operator==(const BlockedPerson&) const = default;
};

// One person's line in the administrator's list of everybody's links.
struct AdminPersonLinks
{
    Q_GADGET
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(qint64 connections MEMBER connections)
    Q_PROPERTY(QVariant invitedBy READ qmlInvitedBy)
    Q_PROPERTY(qint64 pendingRequests MEMBER pendingRequests)
public:
    User user;
    qint64 connections = 0;
    std::optional<User> invitedBy;
    qint64 pendingRequests = 0;

    // Throws ModelReadError on non-numeric counts.
    static AdminPersonLinks fromJson(const Json& object);
    QVariant qmlInvitedBy() const { return qmlOptional(invitedBy); }
    bool operator==(const AdminPersonLinks&) const = default;
};

struct AdminConnection
{
    Q_GADGET
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(QString source MEMBER source)
    Q_PROPERTY(QVariant since READ qmlSince)
    Q_PROPERTY(bool partner MEMBER partner)
    Q_PROPERTY(QString sourceText READ sourceText)
public:
    User user;
    QString source = QStringLiteral("request");
    std::optional<QDateTime> since;
    bool partner = false;

    static AdminConnection fromJson(const Json& object);
    QString sourceText() const;
    QVariant qmlSince() const { return qmlOptional(since); }
    bool operator==(const AdminConnection&) const = default;
};

// An open request between two people, as the administrator sees it.
struct AdminConnRequest
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(ombla::models::User from MEMBER from)
    Q_PROPERTY(ombla::models::User to MEMBER to)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QVariant introducedBy READ qmlIntroducedBy)
    Q_PROPERTY(bool accepted MEMBER accepted)
public:
    qint64 id = 0;
    User from;
    User to;
    QString kind = QStringLiteral("connect");
    std::optional<User> introducedBy;
    bool accepted = false;

    // Throws ModelReadError on a non-numeric id.
    static AdminConnRequest fromJson(const Json& object);
    QVariant qmlIntroducedBy() const { return qmlOptional(introducedBy); }
    bool operator==(const AdminConnRequest&) const = default;
};

// GET /api/admin/connections for one person.
struct AdminPersonConnections
{
    Q_GADGET
    Q_PROPERTY(QList<ombla::models::AdminConnection> connections MEMBER connections)
    Q_PROPERTY(QList<ombla::models::AdminConnRequest> requests MEMBER requests)
public:
    QList<AdminConnection> connections;
    QList<AdminConnRequest> requests;

    static AdminPersonConnections fromJson(const Json& body);
    bool operator==(const AdminPersonConnections&) const = default;
};

// One entry of the people audit log.
struct AuditEntry
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString action MEMBER action)
    Q_PROPERTY(QVariant actor READ qmlActor)
    Q_PROPERTY(QVariant a READ qmlA)
    Q_PROPERTY(QVariant b READ qmlB)
    Q_PROPERTY(QVariant createdAt READ qmlCreatedAt)
    Q_PROPERTY(QString text READ text)
public:
    qint64 id = 0;
    // "introduce", "connect", "disconnect", "clear_reactions" or another word.
    QString action;
    // Who did it, and the two people concerned.
    std::optional<User> actor;
    std::optional<User> a;
    std::optional<User> b;
    std::optional<QDateTime> createdAt;

    // Throws ModelReadError on a non-numeric id.
    static AuditEntry fromJson(const Json& object);
    // The entry as a sentence for the recent-changes card.
    QString text() const;

    QVariant qmlActor() const { return qmlOptional(actor); }
    QVariant qmlA() const { return qmlOptional(a); }
    QVariant qmlB() const { return qmlOptional(b); }
    QVariant qmlCreatedAt() const { return qmlOptional(createdAt); }
    bool operator==(const AuditEntry&) const = default;
};

// The lists under "items", every element kept in the server's order; the
// strict readers make the whole list fail on one malformed entry.
QList<Connection> parseConnections(const Json& body);
QList<BlockedPerson> parseBlocks(const Json& body);
QList<AdminPersonLinks> parseAdminLinks(const Json& body);
QList<AuditEntry> parseAudit(const Json& body);

// How a connection was made, in words; "Request" for anything unlisted.
QString connectionSourceText(const QString& source);

} // namespace ombla::models
