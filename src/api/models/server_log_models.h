#pragma once

// The administration's logs page: a page of the server's log lines with
// what is needed to page back and to follow new lines, and the log reports
// that apps sent to the server.

#include "api/models/user_models.h"

namespace ombla::models {

struct ServerLogEntry
{
    Q_GADGET
    Q_PROPERTY(qint64 seq MEMBER seq)
    Q_PROPERTY(QDateTime time MEMBER time)
    Q_PROPERTY(QString level MEMBER level)
    Q_PROPERTY(QString component MEMBER component)
    Q_PROPERTY(QString msg MEMBER msg)
    Q_PROPERTY(QVariant fields READ qmlFields)
    Q_PROPERTY(QString text READ text)
public:
    qint64 seq = 0;
    // Always UTC; a line without a readable time takes the moment of reading.
    QDateTime time;
    QString level = QStringLiteral("info");
    QString component = QStringLiteral("server");
    QString msg;
    Json fields = Json::object();

    static ServerLogEntry fromJson(const Json& object);

    // One line of text: time, padded level, component, message and the
    // fields sorted by key ("2024-05-01T10:00:00.000Z INFO  [together] joined a=1").
    QString text() const;

    QVariant qmlFields() const { return json::toVariant(fields); }
    bool operator==(const ServerLogEntry&) const = default;
};

struct ServerLogPage
{
    Q_GADGET
    Q_PROPERTY(QList<ombla::models::ServerLogEntry> items MEMBER items)
    Q_PROPERTY(qint64 cursor MEMBER cursor)
    Q_PROPERTY(bool hasMore MEMBER hasMore)
    Q_PROPERTY(QVariant oldest READ qmlOldest)
    Q_PROPERTY(QString level MEMBER level)
    Q_PROPERTY(QStringList components MEMBER components)
    Q_PROPERTY(bool file MEMBER file)
public:
    // Newest first, as the server sends them.
    QList<ServerLogEntry> items;
    qint64 cursor = 0;
    bool hasMore = false;
    std::optional<QDateTime> oldest;
    QString level = QStringLiteral("info");
    QStringList components;
    bool file = false;

    static ServerLogPage fromJson(const Json& object);
    // The same page facts with other lines (older ones joined to a page).
    ServerLogPage withItems(QList<ServerLogEntry> lines) const;

    QVariant qmlOldest() const { return qmlOptional(oldest); }
    bool operator==(const ServerLogPage&) const = default;
};

struct LogReport
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QVariant user READ qmlUser)
    Q_PROPERTY(QVariant deviceName READ qmlDeviceName)
    Q_PROPERTY(QString note MEMBER note)
    Q_PROPERTY(qint64 size MEMBER size)
    Q_PROPERTY(QString appVersion MEMBER appVersion)
    Q_PROPERTY(QString platform MEMBER platform)
    Q_PROPERTY(QString fileName MEMBER fileName)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt)
public:
    qint64 id = 0;
    std::optional<User> user;
    std::optional<QString> deviceName;
    QString note;
    qint64 size = 0;
    QString appVersion;
    QString platform;
    QString fileName;
    // Always UTC; the moment of reading when the server sent none.
    QDateTime createdAt;

    static LogReport fromJson(const Json& object);

    QVariant qmlUser() const { return qmlOptional(user); }
    QVariant qmlDeviceName() const { return qmlOptional(deviceName); }
    bool operator==(const LogReport&) const = default;
};

} // namespace ombla::models
