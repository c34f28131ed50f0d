/*
 * Checks how the device, app version, admin overview, library health and setup records cope with
 * incomplete or mistyped JSON. Most tests run a table of JSON literals through a model's fromJson
 * or tryParse and compare the few fields that each case is about. Wrong types mostly lead to a
 * default, an empty optional or a skipped list entry. The examples of library health are
 * different, because a wrong type there throws ModelReadError.
 */
#include "api/models/admin_overview_models.h"
#include "api/models/device_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(DeviceSummaryModel, RemovedDiskAndNowPlaying)
{
    struct Case
    {
        const char* json;
        bool removed;
        std::optional<bool> diskLow;
        bool playing;
    };
    // Either status "removed" or a true revoked flag marks a device as removed, even against
    // "removed":false. Text is not taken for a boolean, and the status is matched with its exact
    // case. An unreadable disk_low stays unset, which differs from a known false. Now playing
    // needs a title object; a plain text title gives none.
    const Case cases[] = {
        {R"({"status":"removed","removed":false})", true, std::nullopt, false},
        {R"({"revoked":true})", true, std::nullopt, false},
        {R"({"removed":"true","status":"Removed"})", false, std::nullopt, false},
        {R"({"disk_low":"true"})", false, std::nullopt, false},
        {R"({"disk_low":false})", false, false, false},
        {R"({"now_playing":{"title":"Up","episode":{"id":1}}})", false, std::nullopt, false},
        {R"({"now_playing":{"title":{"name":"Up"}}})", false, std::nullopt, true},
    };
    for (const auto& c : cases) {
        const auto d = DeviceSummary::fromJson(js(c.json));
        EXPECT_EQ(d.removed, c.removed) << c.json;
        EXPECT_EQ(d.diskLow, c.diskLow) << c.json;
        EXPECT_EQ(d.nowPlaying.has_value(), c.playing) << c.json;
    }
    // An empty name is replaced by "Device", while an empty platform is kept as it is. A user
    // given as text leaves the default user with id 0.
    const auto d = DeviceSummary::fromJson(js(R"({"user":"ana","name":"","platform":"",
        "free_disk_bytes":"1024","group_uid":"tv-1"})"));
    EXPECT_EQ(d.name, "Device");
    EXPECT_EQ(d.user.id, 0);
    EXPECT_EQ(d.platform, "");
    EXPECT_EQ(d.freeDiskBytes, 1024);
    EXPECT_EQ(d.groupUid, "tv-1");
    // An object in place of the items array gives an empty list, and an entry that is not an
    // object is skipped without losing its neighbours.
    EXPECT_EQ(parseDevices(js(R"({"items":{"id":1}})")).size(), 0);
    EXPECT_EQ(parseDevices(js(R"({"items":[{"id":1},2]})")).size(), 1);
}

TEST(DeviceModels, DownloadsDetailAndEvents)
{
    struct Case
    {
        qint64 done, total;
        double progress;
    };
    // A total of 0 must give 0 instead of a division by zero. 150 of 100 is capped at 1, and 30 of
    // 120 gives 0.25.
    const Case cases[] = {{10, 0, 0}, {150, 100, 1}, {30, 120, 0.25}};
    for (const auto& c : cases) {
        AdminDownload d;
        d.bytesDone = c.done;
        d.bytesTotal = c.total;
        EXPECT_DOUBLE_EQ(d.progress(), c.progress);
    }
    // An empty status falls back to "queued", and numeric text may use an exponent, so "1.5e3"
    // reads as 1500.
    const auto dl = AdminDownload::fromJson(js(R"({"status":"","speed_bps":"1.5e3"})"));
    EXPECT_EQ(dl.status, "queued");
    EXPECT_EQ(dl.title.id, 0);
    EXPECT_DOUBLE_EQ(dl.speedBps, 1500);

    const auto detail = DeviceDetail::fromJson(js(R"({
        "device": {"id": 3, "last_ip": "10.0.0.4", "latency_ms": "12", "os_version": ""},
        "last_ip": "1.2.3.4", "avg_throughput_bps": 99, "os_version": "outside",
        "downloads": [{"bytes_done": 1}],
        "events": [{"type": "play", "title": {"name": "Up"}}, {"type": "stop", "title": "Up"}]
    })"));
    EXPECT_EQ(detail.device.id, 3);
    EXPECT_EQ(detail.lastIp, "10.0.0.4");
    EXPECT_EQ(detail.latencyMs, 12);
    EXPECT_EQ(detail.avgThroughputBps, std::nullopt);
    EXPECT_EQ(detail.osVersion, std::nullopt);
    ASSERT_EQ(detail.events.size(), 2);
    EXPECT_EQ(detail.events[0].titleName, "Up");
    EXPECT_EQ(detail.events[1].titleName, std::nullopt);
    // A device that is not an object gives a default summary and no error.
    EXPECT_EQ(DeviceDetail::fromJson(js(R"({"device":[1]})")).device, DeviceSummary{});
}

TEST(AppVersionModels, DevicesDetailsAndOldAppsSummary)
{
    // The bare 7 is dropped from both lists. "Lap", whose user is plain text, stays in devices
    // with an empty user name but is left out of details, hence three against two. The display
    // name is preferred to the username, and a null recent counts as true.
    const auto versions = parseAppVersions(js(R"({"items": [
        {"platform": "windows", "version": "1.2", "too_old": true, "devices": [
            {"name": "Den PC", "user": {"username": "ana"}, "recent": false,
             "last_seen": "2024-05-01T00:00:00Z"},
            {"user": {"display_name": "Bob", "username": "bob"}, "recent": null},
            {"name": "Lap", "user": "x"},
            7
        ]},
        {"platform": "linux"}
    ]})"));
    ASSERT_EQ(versions.size(), 2);
    const auto& v = versions[0];
    EXPECT_TRUE(v.tooOld);
    ASSERT_EQ(v.devices.size(), 3);
    EXPECT_EQ(v.devices[0], (VersionDeviceName{"Den PC", "ana"}));
    EXPECT_EQ(v.devices[1], (VersionDeviceName{"Device", "Bob"}));
    EXPECT_EQ(v.devices[2], (VersionDeviceName{"Lap", ""}));
    ASSERT_EQ(v.details.size(), 2);
    EXPECT_FALSE(v.details[0].recent);
    EXPECT_TRUE(v.details[0].lastSeen);
    EXPECT_TRUE(v.details[1].recent);
    EXPECT_EQ(v.details[1].user, "Bob");
    EXPECT_EQ(versions[1].version, "");

    struct Case
    {
        const char* json;
        std::optional<qint64> oldDevices;
    };
    // A summary exists only if old_devices is a JSON number. Text such as "3" gives none, while 0
    // is a valid count and 4.7 is cut to 4.
    const Case cases[] = {
        {"{}", std::nullopt},
        {R"({"old_devices":"3"})", std::nullopt},
        {R"({"old_devices":0})", 0},
        {R"({"old_devices":4.7})", 4},
    };
    for (const auto& c : cases) {
        const auto s = OldAppsSummary::tryParse(js(c.json));
        EXPECT_EQ(s ? std::optional<qint64>(s->oldDevices) : std::nullopt, c.oldDevices) << c.json;
    }
    const auto s = OldAppsSummary::tryParse(js(R"({"old_devices":2,"min_app":"1.3",
        "grace_ends_at":"","grace_over":true})"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->minApp, "1.3");
    EXPECT_EQ(s->graceEndsAt, std::nullopt);
    EXPECT_TRUE(s->graceOver);
}

TEST(AdminOverviewModel, CountsScanNowPlayingAndDeviceViews)
{
    // A library of the wrong type leaves the counts at 0, and a missing scan equals a default
    // ScanStatus.
    const auto bare = AdminOverview::fromJson(js(R"({"library":"lots"})"));
    EXPECT_EQ(bare.movies, 0);
    EXPECT_EQ(bare.totalBytes, 0);
    EXPECT_FALSE(bare.scan.running);
    EXPECT_EQ(bare.scan.phase, "");
    EXPECT_EQ(bare.scan, ScanStatus{});

    // The total is written as 1e12, a floating-point literal in JSON, and must still arrive as a
    // whole number of bytes.
    const auto o = AdminOverview::fromJson(js(R"({
        "library": {"movies": 4, "shows": "2", "total_bytes": 1e12},
        "scan": {"running": true, "phase": "probing", "done": 3, "total": 9, "last_error": ""},
        "devices": [{"id": 1, "online": true}, {"id": 2, "online": true, "revoked": true},
                    {"id": 3, "now_playing": {"title": {"name": "Up"}}},
                    {"id": 4, "status": "removed", "now_playing": {"title": {}}}],
        "now_playing": [
            {"user": {"display_name": "", "username": "ana"}, "title": {"name": "Lost"},
             "episode": {"season_number": 2, "episode_number": 5}, "device_name": "TV"},
            {"user": {"display_name": "Bob"}},
            {"user": "x", "title": {"name": "Up"}, "device_name": ""}
        ],
        "requests_open": 3, "version": ""
    })"));
    EXPECT_EQ(o.movies, 4);
    EXPECT_EQ(o.shows, 2);
    EXPECT_EQ(o.totalBytes, 1'000'000'000'000);
    EXPECT_EQ(o.scan.phase, "probing");
    EXPECT_EQ(o.scan.lastError, std::nullopt);
    EXPECT_EQ(o.version, std::nullopt);
    // Reduces a device list to its ids, so that the views can be compared by membership and order
    // alone.
    const auto ids = [](const QList<DeviceSummary>& list) {
        QList<qint64> out;
        for (const auto& d : list)
            out.push_back(d.id);
        return out;
    };
    // Device 2 is online but revoked, and device 4 is playing but removed, so neither view may
    // contain them.
    EXPECT_EQ(ids(o.online()), QList<qint64>({1}));
    EXPECT_EQ(ids(o.playing()), QList<qint64>({3}));
    // The middle entry has no title and is dropped. An empty display name falls back to the
    // username, and a user given as text leaves the name empty while the entry stays.
    ASSERT_EQ(o.nowPlaying.size(), 2);
    EXPECT_EQ(o.nowPlaying[0], (NowPlayingEntry{"ana", "Lost S02E05", "TV"}));
    EXPECT_EQ(o.nowPlaying[1], (NowPlayingEntry{"", "Up", ""}));
}

TEST(LibraryHealthModel, ExamplesAttentionAndTypeError)
{
    // Examples are gathered across the roots in order, up to five in total. The first root gives
    // /a, /b and /c with the 3 skipped, null and missing lists add nothing, and the last root adds
    // /d and /e before the limit cuts off /f and /g.
    const auto h = LibraryHealth::fromJson(js(R"({"state":"removals_held","held_removal":"2",
        "roots": [{"examples": ["/a", "/b", 3, "/c"]}, {"examples": null}, {},
                  {"examples": ["/d", "/e", "/f", "/g"]}]})"));
    EXPECT_EQ(h.examples, QStringList({"/a", "/b", "/c", "/d", "/e"}));
    EXPECT_EQ(h.removalsOnHold, 2);
    EXPECT_TRUE(h.needsAttention());

    struct Case
    {
        const char* state;
        bool attention;
    };
    // The two states that need attention are matched exactly, so "Unhealthy" with a capital does
    // not count.
    const Case cases[] = {
        {"unhealthy", true},  {"removals_held", true}, {"unknown", false},
        {"Unhealthy", false}, {"ok", false},
    };
    for (const auto& c : cases) {
        LibraryHealth health;
        health.state = c.state;
        EXPECT_EQ(health.needsAttention(), c.attention) << c.state;
    }
    EXPECT_EQ(LibraryHealth::fromJson(js(R"({"state":""})")).state, "unknown");

    // Unlike null, a value of another type is an error. The third case already has its five
    // examples from the first root, which shows that later roots are still type-checked after the
    // limit is reached.
    for (const char* bad :
         {R"({"roots":[{"examples":"/a"}]})", R"({"roots":[{"examples":{}}]})",
          R"({"roots":[{"examples":["/a","/b","/c","/d","/e"]},{"examples":1}]})"})
        EXPECT_THROW(LibraryHealth::fromJson(js(bad)), ModelReadError) << bad;
}

TEST(SetupModels, ChecklistAndStatus)
{
    struct Case
    {
        const char* json;
        bool done;
    };
    // A boolean done wins over the items in both directions. The text "yes" is not a boolean, so
    // the first case is worked out from the items, where the unfinished optional one does not
    // count. With no items at all nothing is left to do, and the result is true.
    const Case cases[] = {
        {R"({"done":"yes","items":[{"done":true},{"optional":true}]})", true},
        {R"({"done":false,"items":[{"done":true}]})", false},
        {R"({"done":true,"items":[{"done":false}]})", true},
        {R"({"items":[{"done":true},{"done":false}]})", false},
        {"{}", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetupChecklist::fromJson(js(c.json)).done, c.done) << c.json;

    // Empty and non-text roots are dropped from the list, and text in place of the list gives an
    // empty one.
    const auto s = SetupStatus::fromJson(js(R"({"needed":true,"library":{
        "movie_roots":["/media/films","",4],"tv_roots":"none",
        "detected":{"movies_files":"12","tv_files":3}}})"));
    EXPECT_TRUE(s.needed);
    EXPECT_EQ(s.movieRoots, QStringList({"/media/films"}));
    EXPECT_TRUE(s.tvRoots.isEmpty());
    EXPECT_EQ(s.moviesFiles, 12);
    EXPECT_EQ(s.tvFiles, 3);
}

} // namespace
