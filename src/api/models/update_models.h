#pragma once

// Release records of two kinds: the home server's own updates as the owner
// manages them, and releases of this app as the maker's feed offers them
// and the self-updater keeps them across the install.

#include "api/models/model_reading.h"

#include <QObject>

namespace ombla::models {

enum class ServerUpdateMode { manual, nightly, weekly };
inline constexpr WireEnum<ServerUpdateMode, 3> serverUpdateModeWire{
    {{{ServerUpdateMode::manual, "manual"},
      {ServerUpdateMode::nightly, "nightly"},
      {ServerUpdateMode::weekly, "weekly"}}},
    ServerUpdateMode::manual,
};
inline ServerUpdateMode parseServerUpdateMode(const Json& v)
{
    return serverUpdateModeWire.parse(v);
}
inline QString wireName(ServerUpdateMode m)
{
    return serverUpdateModeWire.wire(m);
}
// "Manual", "Every night", "Once a week".
QString label(ServerUpdateMode m);

// Whether the server's updater service can be reached; anything but
// "ready" and "unreachable" means it is not set up.
enum class UpdaterState { ready, notConfigured, unreachable };
inline constexpr WireEnum<UpdaterState, 3> updaterStateWire{
    {{{UpdaterState::ready, "ready"},
      {UpdaterState::notConfigured, "not_configured"},
      {UpdaterState::unreachable, "unreachable"}}},
    UpdaterState::notConfigured,
};
inline QString wireName(UpdaterState s)
{
    return updaterStateWire.wire(s);
}

struct ServerRelease
{
    Q_GADGET
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(QVariant title READ qmlTitle)
    Q_PROPERTY(QVariant publishedAt READ qmlPublishedAt)
    Q_PROPERTY(QString notes MEMBER notes)
    Q_PROPERTY(QVariant minApp READ qmlMinApp)
    Q_PROPERTY(bool breaking MEMBER breaking)
    Q_PROPERTY(bool mandatory MEMBER mandatory)
    Q_PROPERTY(bool critical MEMBER critical)
public:
    QString version;
    std::optional<QString> title;
    std::optional<QDateTime> publishedAt;
    QString notes;
    std::optional<QString> minApp;
    bool breaking = false;
    bool mandatory = false;
    bool critical = false;

    static ServerRelease fromJson(const Json& object);

    QVariant qmlTitle() const { return qmlOptional(title); }
    QVariant qmlPublishedAt() const { return qmlOptional(publishedAt); }
    QVariant qmlMinApp() const { return qmlOptional(minApp); }
    bool operator==(const ServerRelease&) const = default;
};

struct ServerUpdateEntry
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString from MEMBER from)
    Q_PROPERTY(QString to MEMBER to)
    Q_PROPERTY(bool ok MEMBER ok)
    Q_PROPERTY(QVariant startedAt READ qmlStartedAt)
    Q_PROPERTY(QVariant backup READ qmlBackup)
    Q_PROPERTY(QVariant error READ qmlError)
public:
    qint64 id = 0;
    QString from;
    QString to;
    bool ok = false;
    std::optional<QDateTime> startedAt;
    std::optional<QString> backup;
    std::optional<QString> error;

    // Throws ModelReadError when "id" is present and not a number.
    static ServerUpdateEntry fromJson(const Json& object);

    QVariant qmlStartedAt() const { return qmlOptional(startedAt); }
    QVariant qmlBackup() const { return qmlOptional(backup); }
    QVariant qmlError() const { return qmlOptional(error); }
    bool operator==(const ServerUpdateEntry&) const = default;
};

struct ServerUpdateSchedule
{
    Q_GADGET
    Q_PROPERTY(QString mode READ modeWire)
    Q_PROPERTY(QString modeLabel READ modeLabel)
    Q_PROPERTY(qint64 hour MEMBER hour)
    Q_PROPERTY(qint64 weekday MEMBER weekday)
    Q_PROPERTY(bool autoUpdate MEMBER autoUpdate)
    Q_PROPERTY(QVariant nextAt READ qmlNextAt)
public:
    ServerUpdateMode mode = ServerUpdateMode::manual;
    // 0..23.
    qint64 hour = 3;
    // 0 Sunday .. 6 Saturday.
    qint64 weekday = 0;
    // The wire key is "auto", a C++ keyword.
    bool autoUpdate = false;
    std::optional<QDateTime> nextAt;

    // Throws ModelReadError when "hour" or "weekday" is present and not a number.
    static ServerUpdateSchedule fromJson(const Json& object);
    // "mode", "hour", "weekday" (weekly only) and "auto"; never the next run.
    Json toJson() const;
    // A changed schedule; the copy has no next run, which only the server plans.
    ServerUpdateSchedule copyWith(std::optional<ServerUpdateMode> mode = std::nullopt,
                                  std::optional<qint64> hour = std::nullopt,
                                  std::optional<qint64> weekday = std::nullopt,
                                  std::optional<bool> autoUpdate = std::nullopt) const;

    QString modeWire() const { return wireName(mode); }
    QString modeLabel() const { return label(mode); }
    QVariant qmlNextAt() const { return qmlOptional(nextAt); }
    bool operator==(const ServerUpdateSchedule&) const = default;
};

struct ServerUpdateStart
{
    Q_GADGET
    Q_PROPERTY(QString state MEMBER state)
    Q_PROPERTY(QString from MEMBER from)
    Q_PROPERTY(QString to MEMBER to)
public:
    QString state = QStringLiteral("updating");
    QString from;
    QString to;

    static ServerUpdateStart fromJson(const Json& object);
    bool operator==(const ServerUpdateStart&) const = default;
};

struct ServerUpdateStatus
{
    Q_GADGET
    Q_PROPERTY(QString current MEMBER current)
    Q_PROPERTY(QList<ombla::models::ServerRelease> releases MEMBER releases)
    Q_PROPERTY(QVariant changelog READ qmlChangelog)
    Q_PROPERTY(QString updater READ updaterWire)
    Q_PROPERTY(QString state MEMBER state)
    Q_PROPERTY(QVariant waitingUntil READ qmlWaitingUntil)
    Q_PROPERTY(ombla::models::ServerUpdateSchedule schedule MEMBER schedule)
    Q_PROPERTY(QVariant lastCheck READ qmlLastCheck)
    Q_PROPERTY(QVariant checkError READ qmlCheckError)
    Q_PROPERTY(QList<ombla::models::ServerUpdateEntry> history MEMBER history)
    Q_PROPERTY(bool mandatory MEMBER mandatory)
    Q_PROPERTY(bool critical MEMBER critical)
    Q_PROPERTY(QVariant rollbackMessage READ qmlRollbackMessage)
    Q_PROPERTY(QVariant rollbackBackup READ qmlRollbackBackup)
    Q_PROPERTY(bool waiting READ waiting)
    Q_PROPERTY(bool updating READ updating)
    Q_PROPERTY(bool anyBreaking READ anyBreaking)
public:
    QString current;
    QList<ServerRelease> releases;
    // None when the server sent no change log list at all.
    std::optional<QList<ServerRelease>> changelog;
    UpdaterState updater = UpdaterState::notConfigured;
    QString state = QStringLiteral("idle");
    std::optional<QDateTime> waitingUntil;
    ServerUpdateSchedule schedule;
    std::optional<QDateTime> lastCheck;
    std::optional<QString> checkError;
    QList<ServerUpdateEntry> history;
    bool mandatory = false;
    bool critical = false;
    std::optional<QString> rollbackMessage;
    std::optional<QString> rollbackBackup;

    // Throws ModelReadError for a mistyped history id, schedule hour or
    // weekday, and for a "rollback" that is neither an object nor null.
    static ServerUpdateStatus fromJson(const Json& object);

    bool waiting() const { return state == u"waiting"; }
    bool updating() const { return state == u"updating"; }
    bool anyBreaking() const;

    QString updaterWire() const { return wireName(updater); }
    QVariant qmlChangelog() const;
    QVariant qmlWaitingUntil() const { return qmlOptional(waitingUntil); }
    QVariant qmlLastCheck() const { return qmlOptional(lastCheck); }
    QVariant qmlCheckError() const { return qmlOptional(checkError); }
    QVariant qmlRollbackMessage() const { return qmlOptional(rollbackMessage); }
    QVariant qmlRollbackBackup() const { return qmlOptional(rollbackBackup); }
    bool operator==(const ServerUpdateStatus&) const = default;
};

struct AppRelease
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString platform MEMBER platform)
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(QString channel MEMBER channel)
    Q_PROPERTY(QString notes MEMBER notes)
    Q_PROPERTY(QString fileName MEMBER fileName)
    Q_PROPERTY(qint64 size MEMBER size)
    Q_PROPERTY(QString sha256 MEMBER sha256)
    Q_PROPERTY(QVariant signature READ qmlSignature)
    Q_PROPERTY(bool mandatory MEMBER mandatory)
    Q_PROPERTY(bool critical MEMBER critical)
    Q_PROPERTY(QVariant minServer READ qmlMinServer)
    Q_PROPERTY(QVariant title READ qmlTitle)
    Q_PROPERTY(QVariant createdAt READ qmlCreatedAt)
    Q_PROPERTY(QString downloadUrl MEMBER downloadUrl)
public:
    qint64 id = 0;
    QString platform;
    // As the feed gave it; use safeVersion() for anything that names a file.
    QString version = QStringLiteral("0.0.0");
    QString channel = QStringLiteral("stable");
    QString notes;
    // As the feed gave it (or guessed from the address); use safeFileName()
    // for anything that becomes a path.
    QString fileName;
    qint64 size = 0;
    // Lower case.
    QString sha256;
    std::optional<QString> signature;
    bool mandatory = false;
    bool critical = false;
    std::optional<QString> minServer;
    std::optional<QString> title;
    std::optional<QDateTime> createdAt;
    QString downloadUrl;

    // Throws ModelReadError when "id" or "size" is present and not a number.
    static AppRelease fromJson(const Json& object);
    Json toJson() const;

    // The version when it only holds [0-9A-Za-z.+-] and no "..", else "0.0.0".
    QString safeVersion() const;
    // The file name when it is one harmless name segment (no separators,
    // "..", drive colons or control characters, bounded length), else
    // "Ombla-" and the safe version.
    QString safeFileName() const;

    QVariant qmlSignature() const { return qmlOptional(signature); }
    QVariant qmlMinServer() const { return qmlOptional(minServer); }
    QVariant qmlTitle() const { return qmlOptional(title); }
    QVariant qmlCreatedAt() const { return qmlOptional(createdAt); }
    bool operator==(const AppRelease&) const = default;
};

// The file name a download address suggests: the last path segment,
// percent-decoded, when it holds a "."; else "Ombla-" and the version.
QString guessReleaseFileName(const QString& address, const QString& version);

struct UpdateCheck
{
    Q_GADGET
    Q_PROPERTY(bool available MEMBER available)
    Q_PROPERTY(QVariant release READ qmlRelease)
    Q_PROPERTY(bool mandatory MEMBER mandatory)
    Q_PROPERTY(bool critical MEMBER critical)
public:
    bool available = false;
    std::optional<AppRelease> release;
    bool mandatory = false;
    bool critical = false;

    // The feed's answer for the channel and platform the app asked about.
    // Throws ModelReadError when the asset's "size" is present and not a number.
    static UpdateCheck fromFeed(const Json& answer, const QString& channel,
                                const QString& platform);

    QVariant qmlRelease() const { return qmlOptional(release); }
    bool operator==(const UpdateCheck&) const = default;
};

} // namespace ombla::models
