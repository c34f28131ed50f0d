#pragma once

// The account as the server describes it, the user's position in one media
// file, and the small records of the device heartbeat answer.

#include "api/models/model_reading.h"

#include <QObject>

namespace ombla::models {

struct User
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString role MEMBER role)
    Q_PROPERTY(QString timezone MEMBER timezone)
    Q_PROPERTY(QVariant avatar READ qmlAvatar)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString timezoneSource READ timezoneSource)
public:
    qint64 id = 0;
    QString username;
    QString displayName;
    QString role = QStringLiteral("viewer");
    QString timezone = QStringLiteral("UTC");
    std::optional<QString> avatar;
    // Everything the server said about the account; features, permissions,
    // capabilities and the like are read from here by their owners.
    Json raw = Json::object();

    static User fromJson(const Json& object);
    // raw with the modelled keys written over it ("avatar" null when none),
    // so reading it back gives the same record and the same extra keys.
    Json toJson() const;

    QString name() const { return displayName.isEmpty() ? username : displayName; }
    // "manual" only for that exact text, else "auto".
    QString timezoneSource() const;

    QVariant qmlAvatar() const { return qmlOptional(avatar); }
    bool operator==(const User&) const = default;
};

struct WatchState
{
    Q_GADGET
    Q_PROPERTY(qint64 mediaFileId MEMBER mediaFileId)
    Q_PROPERTY(double positionS MEMBER positionS)
    Q_PROPERTY(double durationS MEMBER durationS)
    Q_PROPERTY(bool completed MEMBER completed)
    Q_PROPERTY(QDateTime updatedAt READ updatedAt)
    Q_PROPERTY(double progress READ progress)
    Q_PROPERTY(bool resumable READ resumable)
public:
    qint64 mediaFileId = 0;
    double positionS = 0;
    double durationS = 0;
    bool completed = false;
    // Microseconds since the epoch: the watch store merges with the server
    // by this time to the microsecond, finer than QDateTime keeps. A state
    // without a time loses every newest-wins merge, hence the epoch.
    qint64 updatedAtUs = 0;

    static WatchState fromJson(const Json& object);
    Json toJson() const;

    QDateTime updatedAt() const;

    // positionS / durationS within 0..1; 0 without a duration.
    double progress() const;
    // Worth offering "resume": not finished, past 30 s and below 95 %.
    bool resumable() const;

    bool operator==(const WatchState&) const = default;
};

struct PushItem
{
    qint64 id = 0;
    qint64 mediaFileId = 0;
    bool operator==(const PushItem&) const = default;
};

struct AutoQueueItem
{
    qint64 scheduleId = 0;
    qint64 mediaFileId = 0;
    bool operator==(const AutoQueueItem&) const = default;
};

struct HeartbeatResponse
{
    QList<PushItem> pushQueue;
    QList<AutoQueueItem> autoQueue;
    // Handed to the trips feature unread.
    std::vector<Json> tripPasses;

    static HeartbeatResponse fromJson(const Json& object);
    bool operator==(const HeartbeatResponse&) const = default;
};

} // namespace ombla::models
