import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The admin overview against the test server: its tiles, the scan card,
// downloads, who is playing, the devices card, the set-up checklist and
// the media-share health card, with the 15 s refresh on the virtual clock
// and a live "library_health" bringing the card in at once.
TestCase {
    id: tc
    name: "AdminOverview"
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
    function texts(root, prefix) {
        var out = []
        var walk = function(item) {
            if (!item)
                return
            if (item.visible && item.objectName.indexOf(prefix) === 0 && item.text !== undefined)
                out.push(item.text)
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i)
                walk(kids[i])
        }
        walk(root)
        return out
    }
    function sent(method, path) {
        return AdminPagesTestHooks.requests(path).filter(function(r) { return r.method === method })
    }
    // Waits until the server has recorded n such requests.
    function waitSent(method, path, n) {
        tryVerify(function() { return sent(method, path).length === n }, 5000,
                  n + " " + method + " " + path)
    }

    property var calls: []
    function open(world, rule) {
        AdminPagesTestHooks.start()
        if (rule)
            AdminPagesTestHooks.next(rule)
        if (world)
            AdminPagesTestHooks.control("POST", "admin", world)
        calls = []
        var r = {
            canPop: function() { return true },
            pop: function() { tc.calls.push("pop") },
            go: function(l) { tc.calls.push("go " + l) },
            replace: function(l) { tc.calls.push("replace " + l) },
        }
        var s = createTemporaryObject(screenComponent, stage, { router: r, page: "overview" })
        waitFor(s, "scan-line")
        return s
    }
    // One 15 s tick of the page's timer, and the reads it makes.
    function tick(path) {
        var before = sent("GET", path).length
        AdminPagesTestHooks.advance(15000)
        tryVerify(function() { return sent("GET", path).length > before })
    }

    function cleanup() {
        for (var i = stage.children.length - 1; i >= 0; --i)
            stage.children[i].destroy()
        wait(0)
        AdminPagesTestHooks.stop()
    }

    function test_tiles_follow_the_server_on_each_tick() {
        var s = open({ library: { movies: 2, shows: 1, episodes: 2, total_bytes: 1536, unmatched: 0 } })
        var tiles = find(s, "overview-tiles")
        tryVerify(function() { return tiles.visibleChildren.length === 6 }, 5000, "five tiles and the repeater")
        compare(find(s, "admin-page-subtitle").text, "Server is up · version 1.4.0")
        compare(find(find(s, "stat-Library size"), "stat-value").text, "1.5 KB")
        compare(find(s, "stat-Unmatched"), null)

        var header = find(s, "admin-page-title")
        AdminPagesTestHooks.control("POST", "admin", { library: { unmatched: 3 } })
        AdminPagesTestHooks.advance(14900)
        wait(50)
        compare(find(s, "stat-Unmatched"), null, "no read before 15 s")
        tick("/api/admin/overview")
        tryVerify(function() { return find(s, "stat-Unmatched") !== null })
        compare(find(find(s, "stat-Unmatched"), "stat-value").text, "3")
        compare(find(s, "admin-page-title"), header, "the header stayed on screen")
        verify(sent("GET", "/api/admin/library/health").length >= 2, "the tick reads the health too")
    }

    function test_scan_card_data() {
        return [
            { tag: "running", scan: { running: true, phase: "Probing", done: 40, total: 120 },
              line: "Probing · 40 of 120", button: "Scanning…", enabled: false },
            { tag: "never", scan: {}, line: "Last scan never · 0 added, 0 updated, 0 removed",
              button: "Scan now", enabled: true },
            { tag: "failed", scan: { last_error: "The share went away." },
              line: "The last scan failed: The share went away.", button: "Scan now", enabled: true },
        ]
    }
    function test_scan_card(data) {
        var s = open({ scan: data.scan })
        compare(find(s, "scan-line").text, data.line)
        var button = find(s, "scan-now")
        compare(find(button, "text-button-label").text, data.button)
        compare(button.enabled_, data.enabled)
        mouseClick(button)
        if (data.enabled) {
            waitSent("POST", "/api/admin/scan", 1)
        } else {
            wait(100)
            compare(sent("POST", "/api/admin/scan").length, 0)
        }
        if (!data.enabled) {
            AdminPagesTestHooks.control("POST", "admin", {
                scan: { added: 4, updated: 1, removed: 0, last_finished: AdminPagesTestHooks.ago(300) } })
            tick("/api/admin/overview")
            tryCompare(find(s, "scan-line"), "text", "Last scan 5 min ago · 4 added, 1 updated, 0 removed")
        }
    }

    function test_scan_now_refreshes_what_it_changed() {
        var s = open({ scan: {} })
        var reads = function() {
            return [sent("GET", "/api/admin/overview").length,
                    sent("GET", "/api/admin/setup/checklist").length,
                    sent("GET", "/api/admin/library/health").length]
        }
        tryVerify(function() { return reads()[2] >= 2 }, 5000, "the health card's first fresh read")
        var before = reads()
        mouseClick(find(s, "scan-now"))
        snack(s, "Scanning the library…")
        compare(sent("POST", "/api/admin/scan")[0].json, { full: false })
        tryVerify(function() {
            var now = reads()
            return now[0] > before[0] && now[1] > before[1] && now[2] > before[2]
        })
        tryCompare(find(find(s, "scan-now"), "text-button-label"), "text", "Scanning…")
    }

    function test_downloads_playing_and_devices() {
        var s = open({
            active_downloads: [
                { user: { username: "sam" }, title: { name: "Dark" }, bytes_total: 0 },
                { user: { display_name: "Ada" }, title: { name: "Dark" },
                  episode: { season_number: 1, episode_number: 2 },
                  bytes_done: 2560, bytes_total: 10000, speed_bps: 1048576 },
            ],
            devices: [
                { id: 1, name: "Den", user_id: 2, online: true, free_disk_bytes: 53687091200,
                  now_playing: { title: { name: "Dark" }, episode: { season_number: 1, episode_number: 2 } } },
                { id: 2, name: "Attic", user_id: 3, free_disk_bytes: 53687091199, app_version: "1.3.0" },
                { id: 3, name: "Tab", user_id: 3, online: true, free_disk_bytes: 1000, disk_low: false },
                { id: 4, name: "Big", user_id: 1, free_disk_bytes: 2199023255552, disk_low: true },
                { id: 5, name: "Gone", user_id: 1, online: true, removed: true,
                  now_playing: { title: { name: "Up" } } },
                { id: 6, name: "Flagged", user_id: 1, disk_low: true },
            ],
        })
        var row0 = find(s, "download-0")
        compare(find(row0, "download-title").text, "sam · Dark")
        compare(find(row0, "download-tail").text, "0% · ")
        var fill = find(find(row0, "download-bar"), "progressFill")
        verify(fill === null || fill.width === 0, "an empty bar")
        compare(find(find(s, "download-1"), "download-tail").text, "26% · 1.0 MB/s")
        compare(find(find(s, "download-1"), "download-title").text, "Ada · Dark S01E02")

        compare(texts(s, "playing-"), ["Ada is watching Dark S01E02 on Den"])

        var card = find(s, "overview-devices")
        compare(find(card, "admin-card-title").text, "DEVICES (2 ONLINE)")
        compare(find(card, "overview-device-5"), null, "a removed device is not listed")
        compare(find(card, "low-disk-1"), null)
        compare(find(card, "free-disk-1").text, "50.0 GB free")
        compare(find(card, "low-disk-2").text, "⚠ 50.0 GB free")
        compare(find(card, "low-disk-3"), null, "the server's no wins")
        compare(find(card, "low-disk-4").text, "⚠ 2.0 TB free")
        compare(find(card, "low-disk-6").text, "", "flagged low without a figure")

        AdminPagesTestHooks.control("POST", "admin", { now_playing: [
            { user: { username: "gus" }, title: { name: "Up" }, device_name: "Tab" }] })
        tick("/api/admin/overview")
        tryCompare(find(s, "playing-0"), "text", "gus is watching Up on Tab")
    }

    function test_nothing_yet() {
        var s = open({ devices: [] })
        verify(find(s, "no-downloads"))
        verify(find(s, "nothing-playing"))
        compare(find(find(s, "overview-devices"), "admin-card-title").text, "DEVICES (0 ONLINE)")
    }

    function test_checklist_shows_only_while_open_data() {
        return [
            { tag: "all done", checklist: { items: [{ id: "smtp", label: "Mail", done: true }] } },
            { tag: "done says so", checklist: { items: [{ id: "smtp", label: "Mail" }], done: true } },
            { tag: "a server without one", status: 404 },
            { tag: "a failing read", status: 500 },
        ]
    }
    function test_checklist_shows_only_while_open(data) {
        var s = open(data.checklist ? { checklist: data.checklist } : null,
                     data.status ? { path: "/api/admin/setup/checklist", status: data.status,
                                     body: { error: "x" }, sticky: true } : null)
        wait(200)
        compare(find(s, "setup-checklist"), null)
        verify(sent("GET", "/api/admin/setup/checklist").length > 0)
    }

    function test_checklist_actions() {
        var s = open({ checklist: { items: [
            { id: "first_scan", label: "Scan your library" },
            { id: "invites", label: "Invite someone" },
            { id: "smtp", label: "Send mail", detail: "So people get their invites." },
            { id: "omdb_key", label: "Ratings" },
            { id: "backup", label: "Back up" },
            { id: "tmdb_key", label: "Posters", done: true },
        ] } })
        var card = waitFor(s, "setup-checklist")
        compare(find(card, "checklist-action-backup"), null, "an unknown item has no button")
        compare(find(card, "checklist-action-tmdb_key"), null, "a done item has no button")
        verify(find(card, "checklist-label-tmdb_key").font.strikeout)
        compare(find(find(card, "checklist-action-omdb_key"), "text-button-label").text, "Add key")

        mouseClick(find(card, "checklist-action-smtp"))
        mouseClick(find(card, "checklist-action-omdb_key"))
        compare(tc.calls, ["go /admin/integrations", "go /admin/settings"])

        mouseClick(find(card, "checklist-action-first_scan"))
        waitSent("POST", "/api/admin/scan", 1)

        var reads = sent("GET", "/api/admin/setup/checklist").length
        mouseClick(find(card, "checklist-action-invites"))
        var name = waitFor(overlay(), "invite-name")
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return find(overlay(), "invite-name") === null })
        tryVerify(function() { return sent("GET", "/api/admin/setup/checklist").length > reads },
                  5000, "the checklist is read again once the dialog closed")
    }

    function test_share_health_card() {
        var examples = []
        for (var i = 1; i <= 7; ++i)
            examples.push("/media/films/" + i + ".mkv")
        var s = open({ health: { state: "removals_held", message: "Some files are missing.",
                                 held_removal: 1, roots: [{ examples: examples.slice(0, 3) },
                                                          { examples: examples.slice(3) }] } })
        var card = waitFor(s, "share-health")
        compare(find(card, "admin-card-title").text, "FILES DISAPPEARED")
        compare(find(card, "share-health-summary").text, "1 removal waiting for you")
        compare(texts(card, "share-health-example-").length, 5)

        mouseClick(find(card, "share-rescan"))
        waitSent("POST", "/api/admin/scan", 1)
        compare(sent("POST", "/api/admin/scan")[0].json, { full: false })
        snack(s, "Scanning the library…")

        // The first scan still runs; the next one waits until it is done.
        AdminPagesTestHooks.control("POST", "admin", { scan: {} })
        mouseClick(find(card, "share-accept"))
        var message = waitFor(overlay(), "confirm-action-message")
        verify(message.text.indexOf("1 file will be removed") === 0, message.text)
        mouseClick(find(overlay(), "confirm-cancel"))
        wait(100)
        compare(sent("POST", "/api/admin/scan").length, 1, "cancelling sends nothing")

        mouseClick(find(card, "share-accept"))
        mouseClick(waitFor(overlay(), "confirm-action"))
        waitSent("POST", "/api/admin/scan", 2)
        compare(sent("POST", "/api/admin/scan")[1].json, { full: false, accept_removals: true })
        snack(s, "Rescanning and removing what is gone…")
    }

    function test_live_library_health_brings_the_card_in() {
        var s = open()
        tryVerify(function() { return AdminPagesTestHooks.liveOpen() }, 10000, "the live stream")
        var header = find(s, "admin-page-title")
        compare(find(s, "share-health"), null, "a healthy share shows nothing")
        AdminPagesTestHooks.control("POST", "admin", { health: {
            state: "unhealthy", message: "The share is offline.", offline_roots: 2 } })
        AdminPagesTestHooks.control("POST", "live", { user_id: 1, event: "library_health", data: {} })
        var card = waitFor(s, "share-health")
        compare(find(card, "admin-card-title").text, "THE MEDIA SHARE LOOKS UNHEALTHY")
        compare(find(card, "share-health-summary").text, "2 media folders offline")
        compare(find(card, "share-accept"), null)
        compare(find(s, "admin-page-title"), header, "the header stayed on screen")
    }

    function test_overview_failure_replaces_the_page() {
        AdminPagesTestHooks.start()
        AdminPagesTestHooks.next({ path: "/api/admin/overview", status: 500,
                                   body: { error: "boom", message: "The disk is full." } })
        calls = []
        var s = createTemporaryObject(screenComponent, stage, { router: null, page: "overview" })
        var error = waitFor(s, "admin-async-error-text")
        compare(error.text, "The disk is full.")
        compare(find(s, "admin-page-title"), null, "the header goes with the page")
        mouseClick(find(s, "admin-async-retry"))
        waitFor(s, "scan-line")
    }
}
