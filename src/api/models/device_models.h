#pragma once

// The administration's devices: every computer signed in to the server
// with what it is playing, downloads running on devices, one device's
// activity, and the app versions in use with the summary of apps that are
// too old.

#include "api/models/title_models.h"

namespace ombla::models {

struct DeviceNowPlaying
{
    Q_GADGET
    Q_PROPERTY(ombla::models::TitleCard title MEMBER title)
    Q_PROPERTY(QVariant episode READ qmlEpisode)
public:
    TitleCard title;
    std::optional<EpisodeLite> episode;

    // None unless the value is an object holding an object under "title".
    static std::optional<DeviceNowPlaying> fromJson(const Json& value);
    QVariant qmlEpisode() const { return qmlOptional(episode); }
    bool operator==(const DeviceNowPlaying&) const = default;
};

struct DeviceSummary
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(QVariant groupUid READ qmlGroupUid)
    Q_PROPERTY(QString platform MEMBER platform)
    Q_PROPERTY(QString appVersion MEMBER appVersion)
    Q_PROPERTY(bool online MEMBER online)
    Q_PROPERTY(QVariant lastSeen READ qmlLastSeen)
    Q_PROPERTY(QVariant freeDiskBytes READ qmlFreeDiskBytes)
    Q_PROPERTY(QVariant nowPlaying READ qmlNowPlaying)
    Q_PROPERTY(bool removed MEMBER removed)
    Q_PROPERTY(QVariant diskLow READ qmlDiskLow)
public:
    qint64 id = 0;
    QString name = QStringLiteral("Device");
    User user;
    // Shared by the records of the several people signed in on one TV.
    std::optional<QString> groupUid;
    QString platform;
    QString appVersion;
    bool online = false;
    std::optional<QDateTime> lastSeen;
    std::optional<qint64> freeDiskBytes;
    std::optional<DeviceNowPlaying> nowPlaying;
    bool removed = false;
    std::optional<bool> diskLow;

    static DeviceSummary fromJson(const Json& object);

    QVariant qmlGroupUid() const { return qmlOptional(groupUid); }
    QVariant qmlLastSeen() const { return qmlOptional(lastSeen); }
    QVariant qmlFreeDiskBytes() const { return qmlOptional(freeDiskBytes); }
    QVariant qmlNowPlaying() const { return qmlOptional(nowPlaying); }
    QVariant qmlDiskLow() const { return qmlOptional(diskLow); }
    bool operator==(const DeviceSummary&) const = default;
};

// The devices of "items"; an "items" that is not a list gives none.
QList<DeviceSummary> parseDevices(const Json& answer);

struct AdminDownload
{
    Q_GADGET
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(ombla::models::TitleCard title MEMBER title)
    Q_PROPERTY(QVariant episode READ qmlEpisode)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(qint64 bytesDone MEMBER bytesDone)
    Q_PROPERTY(qint64 bytesTotal MEMBER bytesTotal)
    Q_PROPERTY(double speedBps MEMBER speedBps)
    Q_PROPERTY(double progress READ progress)
public:
    User user;
    TitleCard title;
    std::optional<EpisodeLite> episode;
    QString status = QStringLiteral("queued");
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
    double speedBps = 0;

    static AdminDownload fromJson(const Json& object);
    // Bytes done over bytes total within 0..1; 0 without a total.
    double progress() const;
    QVariant qmlEpisode() const { return qmlOptional(episode); }
    bool operator==(const AdminDownload&) const = default;
};

struct DeviceEvent
{
    Q_GADGET
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QVariant at READ qmlAt)
    Q_PROPERTY(QVariant titleName READ qmlTitleName)
public:
    QString type;
    std::optional<QDateTime> at;
    std::optional<QString> titleName;

    static DeviceEvent fromJson(const Json& object);
    QVariant qmlAt() const { return qmlOptional(at); }
    QVariant qmlTitleName() const { return qmlOptional(titleName); }
    bool operator==(const DeviceEvent&) const = default;
};

struct DeviceDetail
{
    Q_GADGET
    Q_PROPERTY(ombla::models::DeviceSummary device MEMBER device)
    Q_PROPERTY(QList<ombla::models::AdminDownload> downloads MEMBER downloads)
    Q_PROPERTY(QList<ombla::models::DeviceEvent> events MEMBER events)
    Q_PROPERTY(QVariant lastIp READ qmlLastIp)
    Q_PROPERTY(QVariant latencyMs READ qmlLatencyMs)
    Q_PROPERTY(QVariant avgThroughputBps READ qmlAvgThroughputBps)
    Q_PROPERTY(QVariant osVersion READ qmlOsVersion)
public:
    DeviceSummary device;
    QList<AdminDownload> downloads;
    QList<DeviceEvent> events;
    // The last four come from inside "device", never from the top level.
    std::optional<QString> lastIp;
    std::optional<qint64> latencyMs;
    std::optional<qint64> avgThroughputBps;
    std::optional<QString> osVersion;

    static DeviceDetail fromJson(const Json& object);

    QVariant qmlLastIp() const { return qmlOptional(lastIp); }
    QVariant qmlLatencyMs() const { return qmlOptional(latencyMs); }
    QVariant qmlAvgThroughputBps() const { return qmlOptional(avgThroughputBps); }
    QVariant qmlOsVersion() const { return qmlOptional(osVersion); }
    bool operator==(const DeviceDetail&) const = default;
};

// A device with its name and its user's name, as an app version lists it.
struct VersionDeviceName
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString user MEMBER user)
public:
    QString name;
    QString user;
    bool operator==(const VersionDeviceName&) const = default;
};

struct VersionDevice
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString user MEMBER user)
    Q_PROPERTY(QVariant lastSeen READ qmlLastSeen)
    Q_PROPERTY(bool recent MEMBER recent)
public:
    QString name = QStringLiteral("Device");
    QString user;
    std::optional<QDateTime> lastSeen;
    bool recent = true;

    static VersionDevice fromJson(const Json& object);
    QVariant qmlLastSeen() const { return qmlOptional(lastSeen); }
    bool operator==(const VersionDevice&) const = default;
};

struct VersionDevices
{
    Q_GADGET
    Q_PROPERTY(QString platform MEMBER platform)
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(bool tooOld MEMBER tooOld)
    Q_PROPERTY(QList<ombla::models::VersionDeviceName> devices MEMBER devices)
    Q_PROPERTY(QList<ombla::models::VersionDevice> details MEMBER details)
public:
    QString platform;
    QString version;
    bool tooOld = false;
    // Every listed device.
    QList<VersionDeviceName> devices;
    // Only the listed devices that carry a "recent" key.
    QList<VersionDevice> details;

    static VersionDevices fromJson(const Json& object);
    bool operator==(const VersionDevices&) const = default;
};

// One entry per object of "items", as the server lists them.
QList<VersionDevices> parseAppVersions(const Json& answer);

struct OldAppsSummary
{
    Q_GADGET
    Q_PROPERTY(qint64 oldDevices MEMBER oldDevices)
    Q_PROPERTY(QVariant minApp READ qmlMinApp)
    Q_PROPERTY(QVariant graceEndsAt READ qmlGraceEndsAt)
    Q_PROPERTY(bool graceOver MEMBER graceOver)
    Q_PROPERTY(bool oldAppsGone MEMBER oldAppsGone)
public:
    qint64 oldDevices = 0;
    std::optional<QString> minApp;
    std::optional<QDateTime> graceEndsAt;
    bool graceOver = false;
    bool oldAppsGone = false;

    // None unless "old_devices" is a JSON number.
    static std::optional<OldAppsSummary> tryParse(const Json& answer);
    QVariant qmlMinApp() const { return qmlOptional(minApp); }
    QVariant qmlGraceEndsAt() const { return qmlOptional(graceEndsAt); }
    bool operator==(const OldAppsSummary&) const = default;
};

} // namespace ombla::models
