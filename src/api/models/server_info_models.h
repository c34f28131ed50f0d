#pragma once

// What a server says about itself before anyone signs in, and the two kinds
// of requests that wait for an admin: asking for an account and a forgotten
// password.

#include "api/models/model_reading.h"

#include <QObject>

namespace ombla::models {

struct ServerInfo
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariant icon READ qmlIcon)
    Q_PROPERTY(bool accessRequests MEMBER accessRequests)
    Q_PROPERTY(QString passwordReset MEMBER passwordReset)
    Q_PROPERTY(bool setupNeeded MEMBER setupNeeded)
public:
    QString name = QStringLiteral("Ombla");
    std::optional<QString> icon;
    bool accessRequests = false;
    // "email" or "admin".
    QString passwordReset = QStringLiteral("admin");
    bool setupNeeded = false;

    // None when the answer does not come from a server of this product.
    static std::optional<ServerInfo> tryParse(const Json& answer);

    QVariant qmlIcon() const { return qmlOptional(icon); }
    bool operator==(const ServerInfo&) const = default;
};

// Both request records are read strictly: a value of the wrong JSON type
// throws ModelReadError, so a malformed list fails as a whole.
struct AccessRequest
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QVariant email READ qmlEmail)
    Q_PROPERTY(QVariant message READ qmlMessage)
    Q_PROPERTY(QVariant createdAt READ qmlCreatedAt)
public:
    qint64 id = 0;
    QString name;
    QString username;
    std::optional<QString> email;
    std::optional<QString> message;
    std::optional<QDateTime> createdAt;

    static AccessRequest fromJson(const Json& object);

    QVariant qmlEmail() const { return qmlOptional(email); }
    QVariant qmlMessage() const { return qmlOptional(message); }
    QVariant qmlCreatedAt() const { return qmlOptional(createdAt); }
    bool operator==(const AccessRequest&) const = default;
};

struct ResetRequest
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(qint64 userId MEMBER userId)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QVariant avatar READ qmlAvatar)
    Q_PROPERTY(QVariant createdAt READ qmlCreatedAt)
public:
    qint64 id = 0;
    qint64 userId = 0;
    QString displayName;
    QString username;
    std::optional<QString> avatar;
    std::optional<QDateTime> createdAt;

    static ResetRequest fromJson(const Json& object);

    QVariant qmlAvatar() const { return qmlOptional(avatar); }
    QVariant qmlCreatedAt() const { return qmlOptional(createdAt); }
    bool operator==(const ResetRequest&) const = default;
};

// The reader applied to each object of the answer's "items", in order; an
// answer without an "items" list gives an empty list. A reader that throws
// fails the whole list.
template <typename T, typename Reader> QList<T> parseItems(const Json& answer, Reader reader)
{
    return reading::records<T>(json::member(answer, "items"), reader);
}
template <typename T> QList<T> parseItems(const Json& answer)
{
    return reading::records<T>(json::member(answer, "items"));
}

} // namespace ombla::models
