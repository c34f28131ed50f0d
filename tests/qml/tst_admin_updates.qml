import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The Updates page against the test server on the virtual clock: the
// confirmation, a start and the restart watch through the server going
// down and coming back (on the new version or rolled back), the session
// question, leaving and coming back during an update, the updater's
// states, the schedule's bodies, and the history and change log.
TestCase {
    id: tc
    name: "AdminUpdates"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    Item { id: stage; anchors.fill: parent }

    Component {
        id: screenComponent
        AdminScreen { width: tc.width; height: tc.height }
    }
    Component {
        id: versionWatch
        EntryWatch { entry: "serverVersionProvider" }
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
    function overlay() { return stage.Overlay.overlay }
    // A JSON text with sorted keys; a null reads as "null".
    function canon(v) {
        if (v === undefined || v === null)
            return "null"
        if (Array.isArray(v))
            return "[" + v.map(canon).join(",") + "]"
        if (typeof v === "object")
            return "{" + Object.keys(v).sort().map(function(k) { return JSON.stringify(k) + ":" + canon(v[k]) }).join(",") + "}"
        return JSON.stringify(v)
    }
    function press(item) {
        verify(item, "nothing to press")
        var placed = function() {
            for (var p = item; p; p = p.parent)
                if (isPolishScheduled(p))
                    return false
            return true
        }
        tryVerify(placed, 5000, "laid out")
        for (var f = item.parent; f; f = f.parent) {
            if (f.contentY === undefined || f.contentItem === undefined || f.height <= 0)
                continue
            var y = item.mapToItem(f.contentItem, 0, 0).y
            if (y < f.contentY || y + item.height > f.contentY + f.height)
                f.contentY = Math.max(0, Math.min(y - 20, f.contentHeight - f.height))
        }
        tryVerify(placed, 5000, "laid out")
        mouseClick(item)
    }
    function waitFor(root, name) {
        tryVerify(function() { return find(root, name) !== null }, 10000, "no " + name)
        return find(root, name)
    }
    function gone(root, name) {
        tryVerify(function() { return find(root, name) === null }, 5000, name + " is still there")
    }
    function snack(s, text) {
        tryVerify(function() { var h = find(s, "snack-host"); return h !== null && h.text === text },
                  5000, "the snack bar says " + text + ", not " + (find(s, "snack-host") || {}).text)
    }
    function sent(method, path) {
        return AdminPagesTestHooks.requests(path).filter(function(r) { return r.method === method })
    }
    function waitSent(method, path, n) {
        tryVerify(function() { return sent(method, path).length === n }, 5000,
                  n + " " + method + " " + path + ", not " + sent(method, path).length)
        return sent(method, path)[n - 1]
    }
    function settle() {
        AdminPagesTestHooks.control("GET", "live", null)
        wait(50)
    }
    function confirmWith(title) {
        compare(waitFor(overlay(), "confirm-action-title").text, title)
        press(find(overlay(), "confirm-action"))
        gone(overlay(), "confirm-action-title")
    }
    function type(s, key, text) {
        var f = waitFor(s, key)
        f.text = text
    }


    function healthReads() { return sent("GET", "/api/health").length }
    // One poll of the restart watch: three seconds on, then its health
    // read. The watch sleeps again only once the last answer is in, so a
    // read that has not come yet gets a little more time. Reading the
    // server's record is the slow part: it is read as little as it can be.
    function poll() {
        var before = healthReads()
        AdminPagesTestHooks.advance(3000)
        for (var i = 0; i < 100; ++i) {
            wait(10)
            if (healthReads() > before)
                return
            AdminPagesTestHooks.advance(500)
        }
        fail("no health read after the poll's three seconds")
    }
    function status(extra) {
        AdminPagesTestHooks.control("POST", "server_update", extra)
    }
    function open(user, update) {
        AdminPagesTestHooks.start(user || "olive", [])
        if (update)
            status(update)
        return reopen()
    }
    function reopen() {
        var r = { canPop: function() { return true }, pop: function() {}, go: function(l) {}, replace: function(l) {} }
        return createTemporaryObject(screenComponent, stage, { router: r, page: "updates" })
    }
    function cleanup() {
        for (var i = stage.children.length - 1; i >= 0; --i)
            stage.children[i].destroy()
        wait(0)
        AdminPagesTestHooks.stop()
    }
    readonly property var breaking: ({ releases: [{ version: "1.5.0", title: "Seats", notes: "- one", breaking: true }] })

    function test_update_to_the_new_version() {
        var s = open("olive", { status: breaking })
        var version = createTemporaryObject(versionWatch, tc)
        tryCompare(version, "value", "1.4.0")
        compare(waitFor(s, "server-update-status").text, "Ombla server 1.4.0 · 1.5.0 available")
        verify(waitFor(s, "server-release-breaking"))
        compare(find(s, "server-release-title-1.5.0").text, "Seats")
        press(waitFor(s, "server-update-now"))
        compare(waitFor(overlay(), "confirm-action-title").text, "Update the server to 1.5.0?")
        compare(find(overlay(), "confirm-action-message").text,
                "Ombla backs up the database, then restarts on the new version. Everyone is disconnected for about a minute; downloads resume by themselves.\n\nThis is a breaking release: read the notes first.")
        press(find(overlay(), "confirm-action"))
        compare(canon(waitSent("POST", "/api/admin/server/update", 1).json), canon({ when: "now" }))
        compare(waitFor(s, "server-phase-text").text, "Updating… the server will be back in a minute.")
        verify(find(s, "server-updating"))
        compare(find(s, "server-update-now").active, false)
        var statusReads = sent("GET", "/api/admin/server/update").length
        for (var i = 0; i < 3; ++i)
            poll()
        verify(find(s, "server-updating"), "still down after three failed reads")
        poll()
        tryCompare(find(s, "server-phase-text"), "text", "Updated to 1.5.0.")
        verify(find(s, "server-updated"))
        tryCompare(find(s, "server-update-status"), "text", "Ombla server 1.5.0 · up to date")
        compare(sent("GET", "/api/admin/server/update").length, statusReads + 1, "one refresh")
        tryCompare(version, "value", "1.5.0")
        compare(find(s, "server-release-1.5.0"), null)
        // The watch is over: time passing asks nothing more.
        var reads = healthReads()
        AdminPagesTestHooks.advance(30000)
        settle()
        compare(healthReads(), reads + 0)
    }

    function test_a_rolled_back_update_ends_the_watch() {
        var s = open("olive", { down_reads: 2, rollback: true })
        press(waitFor(s, "server-update-now"))
        press(waitFor(overlay(), "confirm-action"))
        waitFor(s, "server-updating")
        poll()
        poll()
        poll()
        snack(s, "The server is back on 1.4.0; the update didn't go through.")
        gone(s, "server-updating")
        tryVerify(function() { return find(s, "server-history-1") !== null }, 5000, "the failed update is listed")
        verify(find(s, "rollback-note"))
        verify(find(s, "server-update-now"), "the release is still there to try again")
    }

    function test_someone_watching_together() {
        var s = open("olive", { playing: true })
        press(waitFor(s, "server-update-now"))
        press(waitFor(overlay(), "confirm-action"))
        compare(waitFor(overlay(), "confirm-action-title").text, "Someone is watching together")
        press(find(overlay(), "confirm-action"))
        compare(canon(waitSent("POST", "/api/admin/server/update", 2).json), canon({ when: "asap" }))
        snack(s, "The server updates to 1.5.0 when the session ends.")
        var waiting = waitFor(s, "server-update-waiting")
        verify(/^Waiting for the Watch Together session to end, then it updates \(until \d\d:\d\d\)\.$/
               .test(find(waiting, "notice-text").text), find(waiting, "notice-text").text)
        compare(find(s, "server-update-now").active, false)
        compare(find(s, "server-updating"), null)
    }

    function test_leaving_stops_the_watch_and_coming_back_starts_it() {
        var s = open("olive", { down_reads: 1000 })
        press(waitFor(s, "server-update-now"))
        press(waitFor(overlay(), "confirm-action"))
        waitFor(s, "server-updating")
        poll()
        s.destroy()
        wait(0)
        var reads = healthReads()
        AdminPagesTestHooks.advance(3000)
        settle()
        compare(healthReads(), reads, "the watch stopped at its next poll")
        // Back while the server still says it is updating.
        status({ restart: null, status: { state: "updating" } })
        s = reopen()
        waitFor(s, "server-updating")
        poll()
    }

    function test_updater_states_data() {
        return [
            { tag: "not configured", updater: "not_configured", box: "server-update-not-configured" },
            { tag: "unreachable", updater: "unreachable", box: "server-update-unreachable" },
        ]
    }
    function test_updater_states(data) {
        var s = open("olive", { status: { updater: data.updater } })
        verify(waitFor(s, data.box))
        compare(find(s, "server-update-now").active, false)
        compare(find(s, "server-update-mode").enabled, false)
    }

    function test_schedule_bodies() {
        var s = open("olive")
        var mode = waitFor(s, "server-update-mode")
        compare(find(s, "server-update-weekday"), null)
        mode.activated(2)
        compare(canon(waitSent("PUT", "/api/admin/server/update/schedule", 1).json),
                canon({ mode: "weekly", hour: 3, weekday: 0, auto: false }))
        verify(waitFor(s, "server-update-weekday"))
        verify(find(s, "server-update-hour"))
        find(s, "server-update-mode").activated(1)
        compare(canon(waitSent("PUT", "/api/admin/server/update/schedule", 2).json),
                canon({ mode: "nightly", hour: 3, auto: false }))
        gone(s, "server-update-weekday")
        find(s, "server-update-hour").activated(22)
        compare(canon(waitSent("PUT", "/api/admin/server/update/schedule", 3).json),
                canon({ mode: "nightly", hour: 22, auto: false }))
    }

    function test_history_and_changelog() {
        var history = [], log = []
        for (var i = 12; i >= 1; --i)
            history.push({ id: i, from: "1." + (i - 1), to: "1." + i, ok: i !== 12 })
        for (var j = 9; j >= 1; --j)
            log.push({ version: "1." + j + ".0", notes: j === 8 ? "" : "- change " + j })
        var s = open("olive", { status: { current: "1.9.0", releases: [], history: history, changelog: log } })
        compare(waitFor(s, "server-update-status").text, "Ombla server 1.9.0 · up to date")
        waitFor(s, "server-history-12")
        compare(find(find(s, "server-history-12"), "server-history-detail").text, "The new version didn't start.")
        verify(find(s, "server-history-3"))
        compare(find(s, "server-history-2"), null, "ten entries at most")
        verify(find(s, "server-changelog-1.4.0"))
        compare(find(s, "server-changelog-1.3.0"), null, "six entries at first")
        verify(find(find(s, "server-changelog-1.9.0"), "server-changelog-installed"))
        var all = find(s, "server-changelog-all")
        compare(find(all, "text-button-label").text, "Show all 9")
        press(all)
        waitFor(s, "server-changelog-1.1.0")
        press(find(s, "server-changelog-toggle-1.8.0"))
        compare(waitFor(s, "server-changelog-notes-1.8.0").children[1].text, "No notes for this release.")
        // A refresh keeps what is shown and opened.
        var reads = sent("GET", "/api/admin/server/update").length
        press(find(s, "server-update-check"))
        tryVerify(function() { return sent("GET", "/api/admin/server/update").length === reads + 1 }, 5000, "refreshed")
        settle()
        verify(find(s, "server-changelog-1.1.0"))
        verify(find(s, "server-changelog-notes-1.8.0"))
    }

    function test_only_the_owner_sees_the_card() {
        var s = open("ada")
        verify(waitFor(s, "updates-owner-only"))
        compare(find(s, "server-update"), null)
        compare(sent("GET", "/api/admin/server/update").length, 0)
    }
}
