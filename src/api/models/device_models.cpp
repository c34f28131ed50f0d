/*
 * Reads parsed JSON answers into plain value records, field by field through Fields. The larger
 * records are built from the smaller ones: a detail answer builds a DeviceSummary, which in turn
 * builds its user and what is playing. Where a field gives no usable value, the code puts in a
 * default or leaves an optional unset. DeviceNowPlaying and OldAppsSummary can instead come back
 * as nothing, when the one value they hinge on has the wrong type.
 */
#include "api/models/device_models.h"

#include <algorithm>

namespace ombla::models {

using reading::Fields;

namespace {

QString _deviceName(const Fields& f)
{
    return f.nonEmptyText("name").value_or(QStringLiteral("Device"));
}

// Goes through User, so the name follows the same rule here as in the full records.
QString _userName(const Json& v)
{
    return User::fromJson(reading::object(v)).name();
}

// The type test must come first, because get_ref throws on a value that is not a string. The
// comparison is exact, so "Removed" does not match "removed".
bool _isText(const Json& v, const char* word)
{
    return v.is_string() && v.get_ref<const std::string&>() == word;
}

} // namespace

std::optional<DeviceNowPlaying> DeviceNowPlaying::fromJson(const Json& value)
{
    const Json& title = json::member(value, "title");
    if (!title.is_object())
        return std::nullopt;
    DeviceNowPlaying p;
    p.title = TitleCard::fromJson(title);
    p.episode = reading::record<EpisodeLite>(json::member(value, "episode"));
    return p;
}

DeviceSummary DeviceSummary::fromJson(const Json& object)
{
    const Fields f(object);
    DeviceSummary d;
    // An id of 0 means the answer gave no usable one, so several records may share it.
    d.id = f.whole("id").value_or(0);
    d.name = _deviceName(f);
    d.user = User::fromJson(reading::object(f["user"]));
    d.groupUid = f.nonEmptyText("group_uid");
    d.platform = f.nonEmptyText("platform").value_or(QString());
    d.appVersion = f.nonEmptyText("app_version").value_or(QString());
    d.online = f.flag("online");
    d.lastSeen = f.dateTime("last_seen");
    d.freeDiskBytes = f.whole("free_disk_bytes");
    d.nowPlaying = DeviceNowPlaying::fromJson(f["now_playing"]);
    // Any one of the three signs is enough: {"status": "removed"} with neither flag set still
    // gives true.
    d.removed = f.flag("revoked") || f.flag("removed") || _isText(f["status"], "removed");
    d.diskLow = json::toBool(f["disk_low"]);
    return d;
}

QList<DeviceSummary> parseDevices(const Json& answer)
{
    return reading::records<DeviceSummary>(json::member(answer, "items"));
}

AdminDownload AdminDownload::fromJson(const Json& object)
{
    const Fields f(object);
    AdminDownload d;
    d.user = User::fromJson(reading::object(f["user"]));
    d.title = TitleCard::fromJson(reading::object(f["title"]));
    d.episode = f.record<EpisodeLite>("episode");
    d.status = f.nonEmptyText("status").value_or(QStringLiteral("queued"));
    d.bytesDone = f.whole("bytes_done").value_or(0);
    d.bytesTotal = f.whole("bytes_total").value_or(0);
    d.speedBps = f.real("speed_bps").value_or(0);
    return d;
}

double AdminDownload::progress() const
{
    if (bytesTotal < 1)
        return 0;
    // Both counts become doubles before dividing, as whole-number division would turn 50 of 200
    // into 0 instead of 0.25. The clamp holds 150 of 100 at 1.
    return std::clamp(static_cast<double>(bytesDone) / static_cast<double>(bytesTotal), 0.0, 1.0);
}

DeviceEvent DeviceEvent::fromJson(const Json& object)
{
    const Fields f(object);
    DeviceEvent e;
    e.type = f.nonEmptyText("type").value_or(QString());
    e.at = f.dateTime("at");
    e.titleName = f.fields("title").nonEmptyText("name");
    return e;
}

DeviceDetail DeviceDetail::fromJson(const Json& object)
{
    const Fields f(object);
    const Fields device = f.fields("device");
    DeviceDetail d;
    // Reads the same nested object as the four fields below, with the defaults a listed device
    // gets.
    d.device = DeviceSummary::fromJson(device.json());
    d.downloads = f.records<AdminDownload>("downloads");
    d.events = f.records<DeviceEvent>("events");
    d.lastIp = device.nonEmptyText("last_ip");
    d.latencyMs = device.whole("latency_ms");
    d.avgThroughputBps = device.whole("avg_throughput_bps");
    d.osVersion = device.nonEmptyText("os_version");
    return d;
}

VersionDevice VersionDevice::fromJson(const Json& object)
{
    const Fields f(object);
    VersionDevice d;
    d.name = _deviceName(f);
    d.user = _userName(f["user"]);
    d.lastSeen = reading::dateTime(f["last_seen"]); // only a string parses
    const Json& recent = f["recent"];
    // Only a JSON false clears it; a null, a 0 or the text "false" all leave it true.
    d.recent = !(recent.is_boolean() && !recent.get<bool>());
    return d;
}

VersionDevices VersionDevices::fromJson(const Json& object)
{
    const Fields f(object);
    VersionDevices v;
    v.platform = f.nonEmptyText("platform").value_or(QString());
    v.version = f.nonEmptyText("version").value_or(QString());
    v.tooOld = f.flag("too_old");
    for (const Json& device : reading::objects(f["devices"])) {
        const Fields d(device);
        v.devices.push_back({_deviceName(d), _userName(d["user"])});
        // The two lists can differ in length: three devices of which one has the key give three
        // names and one detail, so an index into one does not fit the other.
        if (d.has("recent"))
            v.details.push_back(VersionDevice::fromJson(device));
    }
    return v;
}

QList<VersionDevices> parseAppVersions(const Json& answer)
{
    return reading::records<VersionDevices>(json::member(answer, "items"));
}

std::optional<OldAppsSummary> OldAppsSummary::tryParse(const Json& answer)
{
    const Fields f(answer);
    // A count of 0 still makes a summary; only a value that is no number gives none.
    if (!f["old_devices"].is_number())
        return std::nullopt;
    OldAppsSummary s;
    s.oldDevices = json::toInt(f["old_devices"]).value_or(0);
    s.minApp = f.nonEmptyText("min_app");
    s.graceEndsAt = f.dateTime("grace_ends_at");
    s.graceOver = f.flag("grace_over");
    s.oldAppsGone = f.flag("old_apps_gone");
    return s;
}

} // namespace ombla::models

#include "moc_device_models.cpp"
