// What the admin pages say about devices: the low-disk rule, platform
// names, how a TV's accounts are gathered, the detail dialog's facts and
// lines, and the old-apps sentence.
#include "ui/admin/admin_device_rules.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

// A device with id 1, named Den and owned by Ada, with a case's fields laid over it. The merge
// replaces whole top-level values, so a case that gives its own "user" loses Ada's display name
// too.
models::DeviceSummary device(Json fields)
{
    Json base{{"id", 1}, {"name", "Den"}, {"user", {{"display_name", "Ada"}}}};
    // `{}` arrives as null: no fields of its own.
    if (fields.is_object())
        base.update(fields);
    return models::DeviceSummary::fromJson(base);
}

// Writes rows as short text to compare: "tv:1,2,4" for a group and "3" for a device standing
// alone.
QStringList rowsOf(const QList<DeviceRow>& rows)
{
    QStringList out;
    for (const auto& r : rows) {
        QStringList ids;
        for (const auto& d : r.devices)
            ids << QString::number(d.id);
        out << (r.groupUid.isEmpty() ? ids.join(u',') : r.groupUid + u':' + ids.join(u','));
    }
    return out;
}

TEST(AdminDeviceRules, DiskLow)
{
    struct Case
    {
        const char* name;
        Json fields;
        bool low;
        QString text;
    };
    // The limit is 50 × 1,073,741,824 = 53,687,091,200 bytes, and only less than that is low. One
    // byte under still rounds to 50.0, so the warning sign alone tells the two apart. A "disk_low"
    // from the server beats the figure both ways: 1,000,000,000 bytes, 954 MB, is not low when it
    // says no, and 2 TB is when it says yes. A flag without a figure counts as low but leaves the
    // text empty.
    const Case cases[] = {
        {"exactly 50 GiB", {{"free_disk_bytes", 53'687'091'200LL}}, false, "50.0 GB free"},
        {"one byte less", {{"free_disk_bytes", 53'687'091'199LL}}, true, "⚠ 50.0 GB free"},
        {"the server says no",
         {{"free_disk_bytes", 1'000'000'000}, {"disk_low", false}},
         false,
         "954 MB free"},
        {"the server says yes",
         {{"free_disk_bytes", 2'199'023'255'552LL}, {"disk_low", true}},
         true,
         "⚠ 2.0 TB free"},
        {"no figure", Json::object(), false, ""},
        {"flagged without a figure", {{"disk_low", true}}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = device(c.fields);
        EXPECT_EQ(deviceDiskLow(d), c.low);
        EXPECT_EQ(deviceFreeText(d), c.text);
    }
    // The detail fact puts the sign after the text, where the tile text has it in front, and says
    // "Unknown" where the tile text is empty.
    EXPECT_EQ(diskFact(device({{"free_disk_bytes", 1024}})), "1.0 KB free ⚠");
    EXPECT_EQ(diskFact(device({})), "Unknown");
}

TEST(AdminDeviceRules, PlatformLabels)
{
    // Three platforms have a written form; other names come back unchanged, in lower case or empty
    // as they were.
    EXPECT_EQ(platformLabel("macos"), "macOS");
    EXPECT_EQ(platformLabel("windows"), "Windows");
    EXPECT_EQ(platformLabel("linux"), "Linux");
    EXPECT_EQ(platformLabel("android"), "android");
    EXPECT_EQ(platformLabel(""), "");
}

TEST(AdminDeviceRules, TvGroupsStandAtTheirFirstMember)
{
    // A null group leaves the key out altogether, as for a device that belongs to no TV.
    auto d = [](int id, const char* group) {
        Json f{{"id", id}};
        if (group)
            f["group_uid"] = group;
        return device(f);
    };
    struct Case
    {
        const char* name;
        QList<models::DeviceSummary> devices;
        QStringList rows;
    };
    // A group takes the place of its first member and gathers later ones in list order, so device
    // 4 moves ahead of 3. A group with one member must come back with an empty groupUid; otherwise
    // rowsOf() would give "tv:1" in place of "1".
    const Case cases[] = {
        {"three of one TV around another device",
         {d(1, "tv"), d(2, "tv"), d(3, nullptr), d(4, "tv")},
         {"tv:1,2,4", "3"}},
        {"a group of one is a plain row", {d(1, "tv"), d(2, nullptr)}, {"1", "2"}},
        {"two groups", {d(1, "a"), d(2, "b"), d(3, "a"), d(4, "b")}, {"a:1,3", "b:2,4"}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowsOf(groupDevices(c.devices)), c.rows);
    }
    // The first device has only a username and the second Ada's display name, so the line shows
    // both sources of a person's name.
    EXPECT_EQ(tvGroupSubtitle({device({{"user", {{"username", "olive"}}}}), device({})}),
              "A TV with 2 people: olive, Ada");
}

TEST(AdminDeviceRules, TileLines)
{
    // Taken once and handed to the function, so the age does not depend on how long the cases
    // take. The ISO text drops milliseconds, which makes the device seem up to a second older than
    // 7200 s, still "2 h ago".
    const QDateTime now = QDateTime::currentDateTime();
    struct Case
    {
        const char* name;
        Json fields;
        QString subtitle;
    };
    // Signed out comes before everything else, even for a device marked online, and online takes
    // the place of the last-seen time. A low disk is added at the end.
    const Case cases[] = {
        {"offline, never seen", Json::object(), "Seen never"},
        {"online with a version",
         {{"online", true}, {"app_version", "1.4.0"}},
         "Online now · v1.4.0"},
        {"signed out, online or not", {{"revoked", true}, {"online", true}}, "Signed out"},
        {"seen and low",
         {{"last_seen", now.addSecs(-7200).toUTC().toString(Qt::ISODate).toStdString()},
          {"free_disk_bytes", 1024}},
         "Seen 2 h ago · ⚠ 1.0 KB free"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deviceTileSubtitle(device(c.fields), now), c.subtitle);
    }
    EXPECT_EQ(deviceTileTitle(device({})), "Den · Ada");
    EXPECT_EQ(deviceDetailLine(device({{"platform", "macos"}, {"app_version", "1.2"}})),
              "Ada · macOS · v1.2");
    EXPECT_EQ(deviceDetailLine(device({{"platform", "android"}})), "Ada · android");
}

TEST(AdminDeviceRules, ConnectionQuality)
{
    struct Case
    {
        const char* name;
        std::optional<qint64> latency;
        std::optional<qint64> throughput;
        QString word;
    };
    // At 2,000,000 the step from 399 to 400 ms turns Good into Slow, and 150 ms is already too
    // much for Great at 4,000,000. An unknown latency does not hold back a fast link, but an
    // unknown throughput gives Slow, however short the latency. "Unknown" is kept for when both
    // are missing.
    const Case cases[] = {
        {"nothing known", std::nullopt, std::nullopt, "Unknown"},
        {"fast, latency unknown", std::nullopt, 5'000'000, "Great"},
        {"latency only", 50, std::nullopt, "Slow"},
        {"good", 399, 2'000'000, "Good"},
        {"too far", 400, 2'000'000, "Slow"},
        {"fast but 150 ms", 150, 4'000'000, "Good"},
        {"just under a megabyte", 10, 999'999, "Slow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(connectionQuality(c.latency, c.throughput), c.word);
    }
    const auto detail = models::DeviceDetail::fromJson(
        {{"device", {{"latency_ms", 40}, {"avg_throughput_bps", 5'000'000}}}});
    // The speed is shown in units of 1024: 5,000,000 / 1,048,576 is 4.77, written as 4.8 MB/s.
    EXPECT_EQ(connectionFact(detail), "Great · 40 ms · 4.8 MB/s");
    EXPECT_EQ(connectionFact(models::DeviceDetail::fromJson(Json::object())), "Unknown");
}

TEST(AdminDeviceRules, EventsAndDownloads)
{
    // The label is made from the type itself, with underscores as spaces and a capital first
    // letter. An empty type falls back to "Event".
    EXPECT_EQ(deviceEventLabel("playback_started"), "Playback started");
    EXPECT_EQ(deviceEventLabel(""), "Event");
    EXPECT_EQ(deviceEventText(models::DeviceEvent::fromJson(
                  {{"type", "download_done"}, {"title", {{"name", "Dark"}}}})),
              "Download done · Dark");

    auto download = [](Json f) { return models::AdminDownload::fromJson(f); };
    // 2560 of 10,000 is 25.6%, so 26% shows that the figure is rounded and not cut off.
    EXPECT_EQ(deviceDownloadStatus(download({{"status", "downloading"},
                                             {"bytes_done", 2560},
                                             {"bytes_total", 10000},
                                             {"speed_bps", 2048}})),
              "26% · 2.0 KB/s");
    // Without a status the download counts as queued. A total of zero must give a progress of 0.0,
    // even with bytes done, and not a division by zero.
    EXPECT_EQ(deviceDownloadStatus(download({{"bytes_total", 0}})), "queued");
    EXPECT_EQ(download({{"bytes_done", 5}, {"bytes_total", 0}}).progress(), 0.0);
    // Numbers are padded to two digits but never shortened, so season 1 becomes S01 and episode
    // 102 stays whole.
    EXPECT_EQ(
        downloadTitle(download({{"title", {{"name", "Dark"}}},
                                {"episode", {{"season_number", 1}, {"episode_number", 102}}}})),
        "Dark S01E102");
}

TEST(AdminDeviceRules, OldAppsSentence)
{
    // Fills in one old device where a case gives no count. The parse result is dereferenced
    // unchecked, so each case must be an object that tryParse() accepts.
    auto summary = [](Json f) {
        f["old_devices"] = f.value("old_devices", 1);
        return *models::OldAppsSummary::tryParse(f);
    };
    struct Case
    {
        const char* name;
        Json fields;
        QString text;
    };
    // Noon in local time, sent as UTC below, so that it falls on 29 Nov again when turned back to
    // local time in whatever zone the test runs. A fixed 12:00 UTC would be 30 Nov in zones twelve
    // hours or more ahead.
    const QDateTime graceEnd(QDate(2026, 11, 29), QTime(12, 0));
    // The cases also cover the wording: "1 device is" against "3 devices are", and the minimum
    // version in brackets only when it is given.
    const Case cases[] = {
        {"one, a minimum, no grace date",
         {{"min_app", "1.1.0"}, {"grace_over", false}},
         "1 device is on old apps (older than 1.1.0). Ombla updates itself when it opens."},
        {"grace over wins over its date",
         {{"old_devices", 3}, {"grace_over", true}, {"grace_ends_at", "2026-11-29T12:00:00Z"}},
         "3 devices are on old apps. They can't use this server until they update. Ombla updates "
         "itself when it opens."},
        {"a grace date",
         {{"old_devices", 2},
          {"grace_ends_at", graceEnd.toUTC().toString(Qt::ISODate).toStdString()}},
         "2 devices are on old apps. They stop working on 29 Nov unless they update. Ombla updates "
         "itself when it opens."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(oldAppsText(summary(c.fields)), c.text);
    }
}

TEST(AdminDeviceRules, VersionLines)
{
    // The first group's second device has neither a name nor a user's name, for the fallback
    // "Device ()". In the second group only Den carries "recent".
    const auto groups = models::parseAppVersions(
        Json{{"items",
              {{{"platform", "android"},
                {"version", "1.0"},
                {"too_old", true},
                {"devices", {{{"name", "Tab"}, {"user", {{"username", "sam"}}}}, {{"user", {}}}}}},
               {{"platform", "linux"},
                {"version", "1.4.0"},
                {"devices",
                 {{{"name", "Den"}, {"user", {{"display_name", "Ada"}}}, {"recent", false}},
                  {{"name", "Old"}, {"user", {{"display_name", "Ada"}}}}}}}}}});
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(versionLabel(groups[0]), "android 1.0 · too old");
    EXPECT_EQ(versionDevicesLine(groups[0]), "Tab (sam), Device ()");
    EXPECT_EQ(versionLabel(groups[1]), "Linux 1.4.0");
    // Having the key is what counts, not its value: Den is kept with recent false, while Old,
    // without the key, is left out.
    ASSERT_EQ(groups[1].details.size(), 1) << "only the entries with a recent key";
    EXPECT_FALSE(groups[1].details[0].recent);
    EXPECT_EQ(versionDeviceLine(groups[1].details[0], QDateTime::currentDateTime()), "Den · Ada");
}

} // namespace
} // namespace ombla
