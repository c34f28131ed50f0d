import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The devices page, the app-versions card and the device detail dialog
// with its pickers, against the test server.
TestCase {
    id: tc
    name: "AdminDevices"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    Item { id: stage; anchors.fill: parent }

    Component {
        id: screenComponent
        AdminScreen { width: tc.width; height: tc.height }
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name && item.visible)
            return item
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i) {
            var f = find(kids[i], name)
            if (f)
                return f
        }
        return null
    }
    function waitFor(root, name) {
        tryVerify(function() { return find(root, name) !== null }, 10000, "no " + name)
        return find(root, name)
    }
    function overlay() { return stage.Overlay.overlay }
    function snack(s, text) {
        tryVerify(function() { var h = find(s, "snack-host"); return h !== null && h.text === text },
                  5000, "the snack bar says " + text + ", not " + (find(s, "snack-host") || {}).text)
    }
    function sent(method, path) {
        return AdminPagesTestHooks.requests(path).filter(function(r) { return r.method === method })
    }
    // Waits until the server has recorded n such requests.
    function waitSent(method, path, n) {
        tryVerify(function() { return sent(method, path).length === n }, 5000,
                  n + " " + method + " " + path)
    }
    // The ids of the device rows inside an item, in order ("device-7", "device-group-tv").
    function rowKeys(root) {
        var out = []
        var walk = function(item, inGroup) {
            if (!item || !item.visible)
                return
            var n = item.objectName
            if (n.indexOf("device-group-") === 0 && n.indexOf("subtitle") < 0) {
                out.push(n)
                inGroup = true
            } else if (/^device-\d+$/.test(n) && !inGroup) {
                out.push(n)
            }
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i)
                walk(kids[i], inGroup)
        }
        walk(root, false)
        return out
    }

    function open(world, page) {
        AdminPagesTestHooks.start()
        if (world)
            AdminPagesTestHooks.control("POST", "admin", world)
        var s = createTemporaryObject(screenComponent, stage, { page: page || "devices" })
        waitFor(s, "signed-in-devices")
        return s
    }
    function openDetail(s, id) {
        mouseClick(find(s, "device-" + id))
        return waitFor(overlay(), "device-detail-name")
    }

    function cleanup() {
        for (var i = stage.children.length - 1; i >= 0; --i)
            stage.children[i].destroy()
        wait(0)
        AdminPagesTestHooks.stop()
    }

    function test_rows_and_groups() {
        var s = open({ devices: [
            { id: 1, name: "TV", user_id: 1, group_uid: "tv" },
            { id: 2, name: "TV", user_id: 3, group_uid: "tv", online: true },
            { id: 3, name: "Laptop", user_id: 2, platform: "windows", app_version: "1.4.0",
              free_disk_bytes: 53687091199 },
            { id: 4, name: "TV", user_id: 4, group_uid: "tv" },
            { id: 5, name: "Lone", user_id: 2, group_uid: "single", online: true },
            { id: 6, name: "Old", user_id: 3, group_uid: "gone", revoked: true },
            { id: 7, name: "Older", user_id: 4, group_uid: "gone", status: "removed" },
        ] })
        var signedIn = find(s, "signed-in-devices")
        compare(find(signedIn, "admin-card-title").text, "SIGNED IN (5)")
        compare(rowKeys(signedIn), ["device-group-tv", "device-3", "device-5"])
        compare(find(signedIn, "device-group-subtitle-tv").text, "A TV with 3 people: Olive, Sam, gus")
        verify(find(find(signedIn, "device-group-tv"), "device-4"), "members stand inside the group")
        compare(find(signedIn, "device-subtitle-1").text, "Seen never")
        compare(find(signedIn, "device-subtitle-3").text, "Seen never · v1.4.0 · ⚠ 50.0 GB free")
        compare(find(signedIn, "device-subtitle-5").text, "Online now")

        var out = find(s, "signed-out-devices")
        compare(find(out, "admin-card-title").text, "SIGNED OUT OR REMOVED (2)")
        compare(rowKeys(out), ["device-6", "device-7"], "signed-out devices are never grouped")
        compare(find(out, "device-subtitle-6").text, "Signed out")
    }

    function test_everyone_signed_out() {
        var s = open({ devices: [{ id: 6, name: "Old", user_id: 3, revoked: true }] })
        compare(find(find(s, "signed-in-devices"), "admin-card-title").text, "SIGNED IN (0)")
        verify(find(s, "no-devices"))
        verify(find(find(s, "signed-out-devices"), "device-6"))
    }

    function test_app_versions() {
        // The times below are read off the virtual clock, which starts anew
        // with the world.
        AdminPagesTestHooks.start()
        var s = open({ app_versions: {
            items: [
                { platform: "android", version: "0.9", too_old: true,
                  devices: [{ name: "Tab", user: { username: "sam" } }, { name: "Phone", user: { display_name: "Ada" } }] },
                { platform: "macos", version: "1.4.0",
                  devices: [{ name: "Mac", user: { display_name: "Ada" }, recent: true, last_seen: AdminPagesTestHooks.ago(180) },
                            { name: "Mini", user: { display_name: "Ada" }, recent: false },
                            { name: "Hidden", user: { display_name: "Ada" } }] },
            ],
            old_devices: 1, min_app: "1.1.0", grace_over: false, old_apps_gone: true } })
        var card = waitFor(s, "app-versions")
        var android = waitFor(card, "version-android-0.9")
        compare(find(android, "version-label").text, "android 0.9 · too old")
        compare(find(android, "version-devices").text, "Tab (sam), Phone (Ada)")
        var mac = find(card, "version-macos-1.4.0")
        compare(find(mac, "version-label").text, "macOS 1.4.0")
        compare(find(mac, "version-device-0").text, "Mac · Ada · seen 3 min ago")
        compare(find(mac, "version-device-0").opacity, 1)
        compare(find(mac, "version-device-1").opacity, 0.55)
        compare(find(mac, "version-device-2"), null, "only entries with the recent key")
        compare(find(mac, "version-devices"), null)
        compare(find(card, "old-apps-text").text,
                "1 device is on old apps (older than 1.1.0). Ombla updates itself when it opens.")
        compare(Qt.colorEqual(find(card, "old-apps-icon").color, Theme.accent), true)
        verify(find(card, "old-apps-gone"))
    }

    function test_no_versions_and_a_failed_read() {
        AdminPagesTestHooks.start()
        AdminPagesTestHooks.next({ path: "/api/admin/app-versions", status: 500,
                                   body: { error: "x", message: "Versions are down." } })
        var s = createTemporaryObject(screenComponent, stage, { page: "devices" })
        var card = waitFor(s, "app-versions")
        compare(waitFor(card, "admin-async-error-text").text, "Versions are down.")
        AdminPagesTestHooks.control("POST", "admin", { app_versions: { items: [], old_devices: 2 } })
        mouseClick(find(card, "admin-async-retry"))
        waitFor(card, "no-versions")
        compare(find(card, "old-apps"), null, "nothing else without groups")
        compare(sent("GET", "/api/admin/app-versions").length, 2)
    }

    function test_detail_facts_downloads_and_events() {
        // The times below are read off the virtual clock, which starts anew
        // with the world.
        AdminPagesTestHooks.start()
        var events = []
        for (var i = 0; i < 60; ++i)
            events.push({ type: i === 1 ? "" : "playback_started", title: i === 0 ? { name: "Dark" } : undefined,
                          at: AdminPagesTestHooks.ago(600) })
        var s = open({
            devices: [{ id: 8, name: "Den", user_id: 2, platform: "macos", app_version: "1.4.0",
                        online: true, free_disk_bytes: 1024 }],
            device_details: { "8": { avg_throughput_bps: 5000000, last_ip: "10.0.0.4",
                                     downloads: [{ title: { name: "Dark" }, status: "downloading",
                                                   bytes_done: 2560, bytes_total: 10000, speed_bps: 2048 },
                                                 { title: { name: "Up" }, bytes_total: 0 }],
                                     events: events } } })
        openDetail(s, 8)
        var o = overlay()
        compare(find(o, "device-detail-line").text, "Ada · macOS · v1.4.0")
        var facts = waitFor(o, "device-facts")
        compare(find(find(facts, "device-connection"), "fact-value").text, "Great · 4.8 MB/s")
        compare(find(find(facts, "device-disk"), "fact-value").text, "1.0 KB free ⚠")
        compare(find(find(facts, "device-seen"), "fact-value").text, "Online now")
        compare(find(find(facts, "device-address"), "fact-value").text, "10.0.0.4")
        compare(find(facts, "device-system"), null)
        compare(find(find(o, "device-download-0"), "device-download-status").text, "26% · 2.0 KB/s")
        compare(find(find(o, "device-download-1"), "device-download-status").text, "queued")
        var bar = find(find(find(o, "device-download-1"), "device-download-bar"), "progressFill")
        verify(bar === null || bar.width === 0)
        compare(find(find(o, "device-event-0"), "device-event-text").text, "Playback started · Dark")
        compare(find(find(o, "device-event-1"), "device-event-text").text, "Event")
        verify(find(o, "device-event-39"))
        compare(find(o, "device-event-40"), null, "40 of 60 events")
        verify(find(o, "send-to-device"))
        verify(find(o, "revoke-device"))
    }

    function test_detail_quality_data() {
        return [
            { tag: "latency only", detail: { latency_ms: 50 }, text: "Slow · 50 ms" },
            { tag: "399 ms", detail: { latency_ms: 399, avg_throughput_bps: 2000000 }, text: "Good · 399 ms · 1.9 MB/s" },
            { tag: "400 ms", detail: { latency_ms: 400, avg_throughput_bps: 2000000 }, text: "Slow · 400 ms · 1.9 MB/s" },
            { tag: "nothing", detail: {}, text: "Unknown" },
        ]
    }
    function test_detail_quality(data) {
        var s = open({ devices: [{ id: 8, name: "Den", user_id: 2 }], device_details: { "8": data.detail } })
        openDetail(s, 8)
        var facts = waitFor(overlay(), "device-facts")
        compare(find(find(facts, "device-connection"), "fact-value").text, data.text)
        compare(find(find(facts, "device-seen"), "fact-value").text, "never")
    }

    function test_sign_out_then_delete_for_good() {
        var s = open({ devices: [{ id: 8, name: "Den", user_id: 2 }] })
        openDetail(s, 8)
        mouseClick(find(overlay(), "revoke-device"))
        compare(waitFor(overlay(), "confirm-action-title").text, "Sign out Den?")
        mouseClick(find(overlay(), "confirm-action"))
        waitSent("DELETE", "/api/admin/devices/8", 1)
        compare(sent("DELETE", "/api/admin/devices/8")[0].query, "")
        tryVerify(function() { return find(overlay(), "device-detail-name") === null }, 5000,
                  "the dialog closes")
        var out = waitFor(s, "signed-out-devices")
        verify(find(out, "device-8"), "the list was read again")

        openDetail(s, 8)
        compare(find(overlay(), "send-to-device"), null)
        mouseClick(find(overlay(), "purge-device"))
        compare(waitFor(overlay(), "confirm-action-title").text, "Delete Den?")
        compare(find(overlay(), "confirm-action-message").text,
                "It disappears from the list, with its download history.")
        mouseClick(find(overlay(), "confirm-action"))
        waitSent("DELETE", "/api/admin/devices/8", 2)
        compare(sent("DELETE", "/api/admin/devices/8")[1].query, "purge=1")
        tryVerify(function() { return find(s, "device-8") === null })
    }

    function test_send_titles_to_a_device() {
        var s = open({ devices: [{ id: 8, name: "Den", user_id: 2 }] })
        openDetail(s, 8)
        mouseClick(find(overlay(), "send-to-device"))
        compare(waitFor(overlay(), "admin-dialog-heading").text, "Send to Den")
        var query = waitFor(overlay(), "title-picker-query")
        // Blank queries send nothing.
        query.text = "   "
        query.accepted()
        mouseClick(find(overlay(), "title-picker-search"))
        wait(100)
        compare(sent("GET", "/api/search").length, 0)

        query.text = "a"
        query.accepted()
        waitFor(overlay(), "pick-title-2")
        compare(find(overlay(), "pick-title-meta-2").text, "2018 · Movie")
        compare(find(overlay(), "pick-title-meta-3").text, "2022 · Show")
        mouseClick(find(overlay(), "pick-title-2"))

        // Beta Film: its 720p file is the primary one, so "Use 1" is ready at once.
        var file12 = waitFor(overlay(), "pick-file-12")
        verify(file12.checked)
        var done = find(overlay(), "pick-files-done")
        compare(done.label, "Use 1")
        mouseClick(file12)
        compare(done.label, "Use 0")
        compare(done.active, false)
        mouseClick(find(overlay(), "pick-file-13"))
        mouseClick(file12)
        compare(done.label, "Use 2")
        mouseClick(done)
        waitSent("POST", "/api/admin/devices/8/push-queue", 1)
        compare(sent("POST", "/api/admin/devices/8/push-queue")[0].json, { media_file_ids: [13, 12] })
        snack(s, "Beta Film will download on Den the next time it checks in.")
        verify(find(overlay(), "device-detail-name"), "the dialog stays open")
    }

    function test_a_series_opens_with_nothing_ticked_and_cancel_sends_nothing() {
        var s = open({ devices: [{ id: 8, name: "Den", user_id: 2 }] })
        openDetail(s, 8)
        mouseClick(find(overlay(), "send-to-device"))
        var query = waitFor(overlay(), "title-picker-query")
        query.text = "Gamma"
        query.accepted()
        mouseClick(waitFor(overlay(), "pick-title-3"))
        var episode = waitFor(overlay(), "pick-file-31")
        verify(!episode.checked)
        compare(episode.text, "S01E01 · " + episode.text.split(" · ")[1])
        compare(find(overlay(), "pick-files-done").label, "Use 0")
        mouseClick(find(overlay(), "pick-files-cancel"))
        tryVerify(function() { return find(overlay(), "pick-file-31") === null })
        wait(100)
        compare(sent("POST", "/api/admin/devices/8/push-queue").length, 0)
        compare(find(s, "snack-host"), null, "nothing is said")
        verify(find(overlay(), "device-detail-name"))
    }

    function test_an_older_search_answering_late_is_dropped() {
        var s = open({ devices: [{ id: 8, name: "Den", user_id: 2 }] })
        openDetail(s, 8)
        mouseClick(find(overlay(), "send-to-device"))
        var query = waitFor(overlay(), "title-picker-query")
        AdminPagesTestHooks.next({ path: "/api/search", query: { q: "Alpha" }, delay_ms: 600 })
        query.text = "Alpha"
        query.accepted()
        query.text = "Gamma"
        query.accepted()
        waitFor(overlay(), "pick-title-3")
        tryVerify(function() { return sent("GET", "/api/search").filter(function(r) {
            return r.status === 200 }).length === 2 }, 5000, "the older answer arrived")
        wait(100)
        compare(find(overlay(), "pick-title-1"), null, "the older answer is dropped")
        verify(find(overlay(), "pick-title-3"))
    }
}
