#pragma once

// What the admin panel says about devices, shared by the overview, the
// devices page and the device detail: when a disk counts as low, how a
// platform is named, how a TV's accounts are gathered, and the sentences
// of the detail dialog and the app-versions card.

#include "api/models/device_models.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace ombla {

// 50 GiB: below this a device without the server's own verdict is low.
inline constexpr qint64 kDiskLowBytes = 53'687'091'200;

// The server's disk_low flag when it sends one; otherwise a known free
// space below 50 GiB. No free space and no flag: not low.
bool deviceDiskLow(const models::DeviceSummary& device);

// "macOS", "Windows", "Linux"; any other text as it came.
QString platformLabel(const QString& platform);

// "<formatBytes> free", after "⚠ " when the disk is low; empty without a
// free-space figure.
QString deviceFreeText(const models::DeviceSummary& device);

// One row of the devices page: a device alone, or the accounts of one TV.
struct DeviceRow
{
    QString groupUid; // empty for a device alone
    QList<models::DeviceSummary> devices;
    bool operator==(const DeviceRow&) const = default;
};

// The signed-in devices as rows, in their order: the members of a group_uid
// shared by two or more devices stand together where the first of them
// stands; every other device is a row of its own.
QList<DeviceRow> groupDevices(const QList<models::DeviceSummary>& devices);

// "<device name> · <person>".
QString deviceTileTitle(const models::DeviceSummary& device);
// "Signed out" / "Online now" / "Seen <ago>", then "v<version>" and the
// free space, joined by " · ".
QString deviceTileSubtitle(const models::DeviceSummary& device, const QDateTime& now);
// "A TV with <n> people: <names>".
QString tvGroupSubtitle(const QList<models::DeviceSummary>& members);

// The detail dialog's header line: "<person> · <platform>[ · v<version>]".
QString deviceDetailLine(const models::DeviceSummary& device);

// "Unknown" without either figure; "Great" from 4,000,000 B/s under
// 150 ms; "Slow" under 1,000,000 B/s or from 400 ms; else "Good".
QString connectionQuality(std::optional<qint64> latencyMs, std::optional<qint64> throughputBps);
// The quality word, the latency and the throughput that are known, joined
// by " · ".
QString connectionFact(const models::DeviceDetail& detail);
// "Unknown", or "<size> free" with " ⚠" when low.
QString diskFact(const models::DeviceSummary& device);
// "Online now", else agoLabel of the last contact.
QString lastSeenFact(const models::DeviceSummary& device, const QDateTime& now);

// "playback_started" reads "Playback started"; an empty type "Event".
QString deviceEventLabel(const QString& type);
// The label, then " · <title>" when the event names one.
QString deviceEventText(const models::DeviceEvent& event);

// A progress as a whole percentage, rounded to the nearest.
int progressPercent(double progress);
// The detail's download status: the status as sent, or "<pct>% · <speed>"
// while downloading.
QString deviceDownloadStatus(const models::AdminDownload& download);
// "<title>[ <episode code>]".
QString downloadTitle(const models::AdminDownload& download);

// The sentence about devices on old apps.
QString oldAppsText(const models::OldAppsSummary& summary);
// "<platform label> <version>", with " · too old" for a version the
// server no longer takes.
QString versionLabel(const models::VersionDevices& group);
// "<device> · <person>", with " · seen <ago>" when known.
QString versionDeviceLine(const models::VersionDevice& device, const QDateTime& now);
// "<device> (<person>)" of every device, joined by ", ".
QString versionDevicesLine(const models::VersionDevices& group);

} // namespace ombla
