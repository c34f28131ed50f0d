/*
 * Turns device, download and app-version records into rows and short display texts, keeping no
 * state between calls. Texts that state an age take the current moment as a parameter and pass it
 * on to agoLabel, so a caller can build a whole page against one clock reading. deviceDiskLow
 * decides the disk warning for both free-space texts, and platformLabel names the platform for the
 * device line and the version heading alike.
 */
#include "ui/admin/admin_device_rules.h"

#include "core/format.h"
#include "ui/admin/admin_kit.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace ombla {

namespace {
const QString kDeviceDot = QStringLiteral(" · ");
} // namespace

bool deviceDiskLow(const models::DeviceSummary& device)
{
    // A flag that is present wins in both directions: a device flagged false with 10 GiB free is
    // not low. Without the flag the comparison below is strict, so exactly 50 GiB still counts as
    // enough.
    if (device.diskLow)
        return *device.diskLow;
    return device.freeDiskBytes && *device.freeDiskBytes < kDiskLowBytes;
}

QString platformLabel(const QString& platform)
{
    if (platform == u"macos")
        return QStringLiteral("macOS");
    if (platform == u"windows")
        return QStringLiteral("Windows");
    if (platform == u"linux")
        return QStringLiteral("Linux");
    return platform;
}

QString deviceFreeText(const models::DeviceSummary& device)
{
    // The empty text lets deviceTileSubtitle leave the part out instead of joining a blank one.
    if (!device.freeDiskBytes)
        return {};
    const QString size = formatBytes(double(*device.freeDiskBytes)) + QStringLiteral(" free");
    return deviceDiskLow(device) ? QStringLiteral("⚠ ") + size : size;
}

QList<DeviceRow> groupDevices(const QList<models::DeviceSummary>& devices)
{
    // The first pass gathers the full member lists, because a row must know at its first member
    // whether the group reaches two. Devices A(g1), B, C(g1), D(g2) give the rows g1 with A and C,
    // then B, then D; D stands alone with an empty groupUid since g2 has one member.
    QHash<QString, QList<models::DeviceSummary>> groups;
    for (const auto& d : devices)
        if (d.groupUid)
            groups[*d.groupUid].append(d);
    QList<DeviceRow> rows;
    QSet<QString> placed;
    for (const auto& d : devices) {
        if (d.groupUid && groups.value(*d.groupUid).size() >= 2) {
            // Later members are already inside the row made at the first one; without this check
            // the group would appear once per member.
            if (placed.contains(*d.groupUid))
                continue;
            placed.insert(*d.groupUid);
            rows.append({*d.groupUid, groups.value(*d.groupUid)});
            continue;
        }
        rows.append({QString(), {d}});
    }
    return rows;
}

QString deviceTileTitle(const models::DeviceSummary& device)
{
    return device.name + kDeviceDot + device.user.name();
}

QString deviceTileSubtitle(const models::DeviceSummary& device, const QDateTime& now)
{
    QStringList parts;
    // Removal is tested ahead of presence, so a removed device reads as signed out even if its
    // online flag is set.
    if (device.removed)
        parts << QStringLiteral("Signed out");
    else if (device.online)
        parts << QStringLiteral("Online now");
    else
        parts << QStringLiteral("Seen ") + agoLabel(device.lastSeen, now);
    if (!device.appVersion.isEmpty())
        parts << QStringLiteral("v") + device.appVersion;
    const QString free = deviceFreeText(device);
    if (!free.isEmpty())
        parts << free;
    return parts.join(kDeviceDot);
}

QString tvGroupSubtitle(const QList<models::DeviceSummary>& members)
{
    QStringList names;
    for (const auto& d : members)
        names << d.user.name();
    // The names go in last, so a "%1" or "%2" inside a person's name is not taken for a
    // placeholder.
    return QStringLiteral("A TV with %1 people: %2").arg(members.size()).arg(names.join(u", "));
}

QString deviceDetailLine(const models::DeviceSummary& device)
{
    QString line = device.user.name() + kDeviceDot + platformLabel(device.platform);
    if (!device.appVersion.isEmpty())
        line += kDeviceDot + QStringLiteral("v") + device.appVersion;
    return line;
}

QString connectionQuality(std::optional<qint64> latencyMs, std::optional<qint64> throughputBps)
{
    if (!latencyMs && !throughputBps)
        return QStringLiteral("Unknown");
    // A missing figure counts as zero: an unknown latency passes both latency limits, while an
    // unknown throughput lies below 1,000,000 and gives "Slow". With both known, 5,000,000 B/s at
    // 200 ms meets neither test and reads "Good".
    const qint64 latency = latencyMs.value_or(0);
    const qint64 throughput = throughputBps.value_or(0);
    if (throughput >= 4'000'000 && latency < 150)
        return QStringLiteral("Great");
    if (throughput < 1'000'000 || latency >= 400)
        return QStringLiteral("Slow");
    return QStringLiteral("Good");
}

QString connectionFact(const models::DeviceDetail& detail)
{
    QStringList parts{connectionQuality(detail.latencyMs, detail.avgThroughputBps)};
    if (detail.latencyMs)
        parts << QStringLiteral("%1 ms").arg(*detail.latencyMs);
    if (detail.avgThroughputBps)
        parts << formatSpeed(double(*detail.avgThroughputBps));
    return parts.join(kDeviceDot);
}

QString diskFact(const models::DeviceSummary& device)
{
    if (!device.freeDiskBytes)
        return QStringLiteral("Unknown");
    QString text = formatBytes(double(*device.freeDiskBytes)) + QStringLiteral(" free");
    if (deviceDiskLow(device))
        text += QStringLiteral(" ⚠");
    return text;
}

QString lastSeenFact(const models::DeviceSummary& device, const QDateTime& now)
{
    return device.online ? QStringLiteral("Online now") : agoLabel(device.lastSeen, now);
}

QString deviceEventLabel(const QString& type)
{
    if (type.isEmpty())
        return QStringLiteral("Event");
    QString label = type;
    label.replace(u'_', u' ');
    // The first character exists because an empty type has returned above; indexing an empty text
    // is not allowed.
    label[0] = label[0].toUpper();
    return label;
}

QString deviceEventText(const models::DeviceEvent& event)
{
    QString text = deviceEventLabel(event.type);
    if (event.titleName)
        text += kDeviceDot + *event.titleName;
    return text;
}

int progressPercent(double progress)
{
    // Rounding can show 100 shortly before the end: 0.996 becomes 99.6 and then 100.
    return int(std::lround(progress * 100.0));
}

QString deviceDownloadStatus(const models::AdminDownload& download)
{
    if (download.status != u"downloading")
        return download.status;
    return QStringLiteral("%1% · ").arg(progressPercent(download.progress())) +
           formatSpeed(download.speedBps);
}

QString downloadTitle(const models::AdminDownload& download)
{
    QString text = download.title.name;
    if (download.episode)
        text += u' ' + download.episode->code();
    return text;
}

QString oldAppsText(const models::OldAppsSummary& summary)
{
    QString text = summary.oldDevices == 1
                       ? QStringLiteral("1 device is")
                       : QStringLiteral("%1 devices are").arg(summary.oldDevices);
    text += QStringLiteral(" on old apps");
    if (summary.minApp)
        text += QStringLiteral(" (older than %1)").arg(*summary.minApp);
    text += u'.';
    // An elapsed grace period hides the end date, even when the summary still carries one.
    if (summary.graceOver)
        text += QStringLiteral(" They can't use this server until they update.");
    else if (summary.graceEndsAt)
        text += QStringLiteral(" They stop working on %1 unless they update.")
                    .arg(shortDate(*summary.graceEndsAt));
    text += QStringLiteral(" Ombla updates itself when it opens.");
    return text;
}

QString versionLabel(const models::VersionDevices& group)
{
    QString text = platformLabel(group.platform) + u' ' + group.version;
    if (group.tooOld)
        text += QStringLiteral(" · too old");
    return text;
}

QString versionDeviceLine(const models::VersionDevice& device, const QDateTime& now)
{
    QString text = device.name + kDeviceDot + device.user;
    if (device.lastSeen)
        text += QStringLiteral(" · seen ") + agoLabel(device.lastSeen, now);
    return text;
}

QString versionDevicesLine(const models::VersionDevices& group)
{
    QStringList parts;
    for (const auto& d : group.devices)
        parts << QStringLiteral("%1 (%2)").arg(d.name, d.user);
    return parts.join(u", ");
}

} // namespace ombla
