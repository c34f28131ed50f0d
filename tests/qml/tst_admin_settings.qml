import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The admin settings page against the test server: each row sends only
// its own key and the page follows a fresh read, API keys are written but
// never shown, cards the server leaves out go, owner-only switches, the
// usage report's prompt, switch and preview, and the streaming card.
TestCase {
    id: tc
    name: "AdminSettings"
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
    // A JSON text with sorted keys: bodies come back as maps, which keep
    // no order, and a null as undefined.
    function canon(v) {
        if (v === undefined || v === null)
            return "null"
        if (Array.isArray(v))
            return "[" + v.map(canon).join(",") + "]"
        if (typeof v === "object")
            return "{" + Object.keys(v).sort().map(function(k) { return JSON.stringify(k) + ":" + canon(v[k]) }).join(",") + "}"
        return JSON.stringify(v)
    }
    // Brings the item into the page's view, then clicks it once the layout
    // above it is done: a Column places its children only when it is
    // polished, and until then a later sibling (a list, say) lies over the
    // item and takes the click.
    function click(item) {
        verify(item !== null, "nothing to click")
        for (var f = item.parent; f; f = f.parent) {
            if (f.contentY !== undefined && f.contentHeight > f.height) {
                var p = item.mapToItem(f.contentItem, 0, 0)
                f.contentY = Math.max(0, Math.min(p.y - 120, f.contentHeight - f.height))
                break
            }
        }
        for (var a = item; a; a = a.parent)
            waitForItemPolished(a)
        mouseClick(item)
    }
    function waitFor(root, name) {
        tryVerify(function() { return find(root, name) !== null }, 10000, "no " + name)
        return find(root, name)
    }
    // Waits for the named item's property to read `value`. A write is
    // followed by a read of the settings, after which the page makes its
    // rows anew: each try looks the item up afresh, as one held from
    // before the read would be an emptied object by then.
    function tryProp(root, name, prop, value) {
        tryVerify(function() { var f = find(root, name); return f !== null && f[prop] === value },
                  10000, name + "." + prop + " is " + value + ", not " + (find(root, name) || {})[prop])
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
    }
    function puts() { return sent("PUT", "/api/admin/settings") }
    // The settings reads so far; a write is followed by one more.
    function reads() { return sent("GET", "/api/admin/settings").length }

    function open(page, user, caps, settings) {
        AdminPagesTestHooks.start(user || "olive", caps || [])
        if (settings)
            AdminPagesTestHooks.control("POST", "settings", settings)
        var r = {
            canPop: function() { return true },
            pop: function() {},
            go: function(l) {},
            replace: function(l) {},
        }
        return createTemporaryObject(screenComponent, stage, { router: r, page: page || "settings" })
    }
    function openSettings(user, caps, settings) {
        var s = open("settings", user, caps, settings)
        waitFor(s, "card-bandwidth")
        return s
    }

    function cleanup() {
        for (var i = stage.children.length - 1; i >= 0; --i)
            stage.children[i].destroy()
        wait(0)
        AdminPagesTestHooks.stop()
    }

    function test_owner_and_admin_data() {
        return [
            { tag: "owner", user: "olive", caps: ["stream.v1"], streaming: true, owner: true },
            { tag: "admin without streaming", user: "ada", caps: [], streaming: false, owner: false },
        ]
    }
    function test_owner_and_admin(data) {
        var s = openSettings(data.user, data.caps)
        compare(find(s, "server-name-field").text, "Ombla Test Server")
        compare(find(s, "upload-cap-field").text, "0")
        compare(find(s, "scan-interval-field").text, "60")
        compare(find(s, "card-streaming") !== null, data.streaming)
        if (data.streaming)
            waitFor(s, "streaming-headline")
        compare(find(s, "access-requests").enabled, data.owner)
        compare(find(s, "usage-stats-switch").enabled, data.owner)
        compare(find(s, "access-requests-subtitle") !== null && find(s, "access-requests-subtitle").text
                === "Only the owner can change this.", !data.owner)
        // The admin can still change what is not the owner's alone.
        click(find(s, "member-invites"))
        waitSent("PUT", "/api/admin/settings", 1)
        compare(canon(puts()[0].json), canon({ member_invites: false }))
        snack(s, "Saved")
        tryProp(s, "member-invites", "checked", false)
        compare(find(s, "member-invites-auto").enabled, false, "auto-approve follows invites")
    }

    function test_rows_send_their_own_key_data() {
        return [
            { tag: "upload cap", row: "upload-cap", text: " 25 ", body: { upload_cap_mbps: 25 } },
            { tag: "scan interval", row: "scan-interval", text: "15", body: { scan_interval_min: 15 } },
            { tag: "negative", row: "upload-cap", text: "-1", body: null },
            { tag: "fraction", row: "scan-interval", text: "1.5", body: null },
            { tag: "name", row: "server-name", text: "  The Den ", body: { server_name: "The Den" } },
            { tag: "blank name clears it", row: "server-name", text: "  ", body: { server_name: null } },
            { tag: "icon", row: "server-icon", text: "🎬", body: { server_icon: "🎬" } },
        ]
    }
    function test_rows_send_their_own_key(data) {
        var s = openSettings()
        var before = reads()
        find(s, data.row + "-field").text = data.text
        click(find(s, data.row + "-save"))
        if (data.body === null) {
            wait(200)
            compare(puts().length, 0, "nothing is sent")
            return
        }
        waitSent("PUT", "/api/admin/settings", 1)
        compare(canon(puts()[0].json), canon(data.body))
        snack(s, "Saved")
        tryVerify(function() { return reads() > before }, 5000, "the page reads the settings again")
    }

    function test_text_rows_keep_their_limit_in_characters() {
        var s = openSettings()
        var field = find(s, "server-icon-field")
        field.forceActiveFocus()
        field.selectAll()
        // Eight of the limit: each emoji is one character of two UTF-16 halves.
        for (var i = 0; i < 10; ++i)
            keyClick("x")
        compare(field.text, "xxxxxxxx")
        field.text = ""
        for (var j = 0; j < 9; ++j)
            field.insert(field.text.length, "😀")
        // Inserting by hand is no edit; one typed key brings the limit in.
        keyClick("y")
        compare(field.text, "😀😀😀😀😀😀😀😀")
    }

    function test_api_keys_are_written_never_shown() {
        var s = openSettings()
        var field = find(s, "api-key-tmdb_api_key-field")
        compare(field.echoMode, TextInput.Password)
        compare(find(s, "api-key-tmdb_api_key-set").text, "")
        click(find(s, "api-key-tmdb_api_key-save"))
        wait(200)
        compare(puts().length, 0, "an empty field sends nothing")

        field.text = "  sekrit-123 "
        click(find(s, "api-key-tmdb_api_key-save"))
        waitSent("PUT", "/api/admin/settings", 1)
        compare(canon(puts()[0].json), canon({ tmdb_api_key: "sekrit-123" }))
        snack(s, "TMDB key saved")
        tryCompare(field, "text", "")
        tryProp(s, "api-key-tmdb_api_key-set", "text", "set ✓")
        compare(find(s, "api-key-omdb_api_key-set").text, "")
        compare(field.placeholderText, "Replace the key")
        // The server holds the key; no read of the settings carries it.
        var held = AdminPagesTestHooks.control("POST", "settings", {})
        compare(held.api_keys.tmdb_api_key, "sekrit-123")
        verify(canon(held.settings).indexOf("sekrit") < 0)
    }

    function test_a_feature_switch_sends_that_feature_alone() {
        var s = openSettings()
        var badges = find(s, "feature-badges")
        compare(badges.checked, true)
        click(badges)
        waitSent("PUT", "/api/admin/settings", 1)
        compare(canon(puts()[0].json), canon({ features: { badges: false } }))
        tryProp(s, "feature-badges", "checked", false)
        compare(find(s, "feature-games").checked, true)
    }

    function test_people_directory_is_on_or_off() {
        var s = openSettings()
        var directory = find(s, "people-directory")
        compare(directory.checked, true)
        click(directory)
        waitSent("PUT", "/api/admin/settings", 1)
        compare(canon(puts()[0].json), canon({ people_directory: "off" }))
        tryProp(s, "people-directory", "checked", false)
    }

    function test_uncapped_window() {
        var s = openSettings()
        compare(find(s, "uncapped-window-times"), null, "no fields while off")
        click(find(s, "uncapped-window-switch"))
        waitSent("PUT", "/api/admin/settings", 1)
        compare(canon(puts()[0].json), canon({ uncapped_window: { start: "01:00", end: "07:00" } }))
        waitFor(s, "uncapped-window-times")

        var cases = [["25:00", "07:00", false], ["1:00", "07:00", false], ["02:30", "06:00", true]]
        for (var i = 0; i < cases.length; ++i) {
            var n = puts().length
            find(s, "uncapped-window-start").text = cases[i][0]
            find(s, "uncapped-window-end").text = cases[i][1]
            click(find(s, "uncapped-window-save"))
            if (!cases[i][2]) {
                snack(s, "Use times like 01:00.")
                wait(100)
                compare(puts().length, n, cases[i][0] + " is not sent")
            } else {
                waitSent("PUT", "/api/admin/settings", n + 1)
                compare(canon(puts()[n].json),
                        canon({ uncapped_window: { start: "02:30", end: "06:00" } }))
            }
        }
        click(find(s, "uncapped-window-switch"))
        waitSent("PUT", "/api/admin/settings", 3)
        compare(canon(puts()[2].json), canon({ uncapped_window: null }))
        tryVerify(function() { return find(s, "uncapped-window-times") === null })
    }

    function test_cards_the_server_leaves_out() {
        var s = openSettings("olive", [], { replace: true, settings: {
            upload_cap_mbps: 3.6, scan_interval_min: 30, server_name: null, server_icon: null,
            access_requests: false, people_directory: "off", features: {},
            tmdb_configured: true } })
        compare(find(s, "upload-cap-field").text, "4", "a number starts rounded")
        compare(find(s, "server-name-field").text, "")
        compare(find(s, "server-name-field").placeholderText, "Ombla")
        compare(find(s, "card-people"), null)
        compare(find(s, "card-requests"), null)
        compare(find(s, "usage-stats-settings"), null)
        verify(find(s, "demo-absent") !== null)
        compare(find(s, "demo-switch"), null)
        compare(find(s, "api-key-tmdb_api_key-set").text, "set ✓")
        // A server that lists no features has them all on.
        compare(find(s, "feature-soundboard").checked, true)
    }

    function test_a_refused_write_says_why_and_keeps_the_server_value() {
        var s = openSettings()
        AdminPagesTestHooks.next({ path: "/api/admin/settings", method: "PUT", status: 503,
                                   body: { error: { code: "unavailable", message: "Busy." } } })
        click(find(s, "access-requests"))
        waitSent("PUT", "/api/admin/settings", 1)
        snack(s, "Something went wrong on the server. Please try again.")
        compare(find(s, "access-requests").checked, true)
    }

    // ---- the usage report -------------------------------------------------

    function test_prompt_on_the_overview_data() {
        return [
            { tag: "not now", button: "usage-stats-not-now", body: { usage_stats_prompt_dismissed: true }, snack: "" },
            { tag: "share", button: "usage-stats-share", body: { share_usage_stats: true },
              snack: "Thanks! Usage stats are on." },
        ]
    }
    function test_prompt_on_the_overview(data) {
        var s = open("overview", "olive", [], { settings: { usage_stats_prompt: true } })
        waitFor(s, "usage-stats-prompt")
        click(find(s, data.button))
        waitSent("PUT", "/api/admin/settings", 1)
        compare(canon(puts()[0].json), canon(data.body))
        if (data.snack)
            snack(s, data.snack)
        tryVerify(function() { return find(s, "usage-stats-prompt") === null }, 5000, "the prompt goes")
    }

    function test_prompt_is_the_owners_while_the_server_can_send_data() {
        return [
            { tag: "admin", user: "ada", settings: { usage_stats_prompt: true } },
            { tag: "not available", user: "olive", settings: { usage_stats_prompt: true, usage_stats_available: false } },
            { tag: "not asked", user: "olive", settings: { usage_stats_prompt: false } },
        ]
    }
    function test_prompt_is_the_owners_while_the_server_can_send(data) {
        var s = open("overview", data.user, [], { settings: data.settings })
        waitFor(s, "scan-line")
        tryVerify(function() { return sent("GET", "/api/admin/settings").length > 0 })
        wait(200)
        compare(find(s, "usage-stats-prompt"), null)
    }

    function test_usage_switch_while_the_server_cannot_send() {
        var s = openSettings("olive", [], { settings: { usage_stats_available: false, share_usage_stats: true } })
        compare(find(s, "usage-stats-switch").enabled, false)
        compare(find(s, "usage-stats-switch").checked, false, "shown off while nothing can be sent")
    }

    function test_what_we_send() {
        var s = openSettings()
        AdminPagesTestHooks.control("POST", "settings", { metrics: [
            { at: "2026-03-02T08:05:00Z", status: "sent" },
            { at: "2026-03-01T08:05:00Z", status: "failed", error: "the service is down" },
            { at: "2026-02-28T08:05:00Z", status: "failed", code: 503 },
            { status: "failed" },
        ] })
        click(find(s, "usage-stats-what"))
        var report = waitFor(s.Overlay.overlay, "usage-stats-json")
        tryVerify(function() { return report.text.indexOf("\"report_version\": 1") >= 0 }, 5000, report.text)
        verify(report.text.indexOf("\n  \"people\": \"1-5\"") >= 0, "two spaces a level")
        var lines = []
        for (var i = 0; i < 4; ++i)
            lines.push(find(waitFor(s.Overlay.overlay, "usage-stats-send-" + i), "usage-stats-send-text").text)
        verify(lines[0].endsWith(" · Sent"), lines[0])
        verify(lines[1].endsWith(" · Failed (the service is down)"), lines[1])
        verify(lines[2].endsWith(" · Failed (503)"), lines[2])
        compare(lines[3], "Unknown time · Failed")
        var local = new Date("2026-03-02T08:05:00Z")
        verify(lines[0].indexOf(local.getFullYear() + ", ") > 0 && lines[0].indexOf(" 2026") > 0, lines[0])
        click(find(s.Overlay.overlay, "usage-stats-close"))
        tryVerify(function() { return find(s.Overlay.overlay, "usage-stats-dialog") === null })
    }

    function test_what_we_send_when_the_server_cannot_say() {
        var s = openSettings()
        AdminPagesTestHooks.control("POST", "settings", { preview: null })
        click(find(s, "usage-stats-what"))
        var failure = waitFor(s.Overlay.overlay, "usage-stats-failure")
        compare(failure.text,
                "Couldn't load the report: ApiException(503 unavailable: The report can't be made right now.)")
        compare(find(s.Overlay.overlay, "usage-stats-copy"), null)
    }

    // ---- streaming -------------------------------------------------------------

    function test_streaming_card_shows_the_report() {
        AdminPagesTestHooks.start("olive", ["stream.v1"])
        AdminPagesTestHooks.control("POST", "streaming", {
            capacity: { upload_bps: 850000, source: "passive", passive_bps: 850000,
                        measured_at: AdminPagesTestHooks.ago(300), history: [] } })
        var s = createTemporaryObject(screenComponent, stage, { router: { canPop: function() { return true } }, page: "settings" })
        var headline = waitFor(s, "streaming-headline")
        compare(headline.text, "~850 kbps")
        verify(find(s, "streaming-note").text.indexOf("(5 min ago)") > 0, find(s, "streaming-note").text)
        compare(find(s, "streaming-home-upload").text, "20")
        compare(find(s, "streaming-max-2") !== null, true)
    }

    function test_streaming_writes_data() {
        return [
            { tag: "max streams", act: function(s) { click(find(s, "streaming-max-3")) }, body: { max_streams: 3 } },
            { tag: "the selected chip too", act: function(s) { click(find(s, "streaming-max-2")) }, body: { max_streams: 2 } },
            { tag: "home upload", act: function(s) {
                var f = find(s, "streaming-home-upload"); f.forceActiveFocus(); f.text = "35.5"; keyClick(Qt.Key_Return) },
              body: { home_upload_mbps: 35.5 } },
            { tag: "home upload blank", act: function(s) {
                var f = find(s, "streaming-home-upload"); f.forceActiveFocus(); f.text = ""; keyClick(Qt.Key_Return) },
              body: { home_upload_mbps: 0 } },
            { tag: "enabled", act: function(s) { click(find(s, "streaming-enabled")) }, body: { enabled: false } },
        ]
    }
    function test_streaming_writes(data) {
        var s = openSettings("olive", ["stream.v1"])
        waitFor(s, "streaming-headline")
        var before = sent("GET", "/api/admin/streaming").length
        data.act(s)
        waitSent("PUT", "/api/admin/streaming", 1)
        compare(canon(sent("PUT", "/api/admin/streaming")[0].json), canon(data.body))
        tryVerify(function() { return sent("GET", "/api/admin/streaming").length > before }, 5000, "read again")
    }

    function test_streaming_refusal_is_told() {
        var s = openSettings("olive", ["stream.v1"])
        waitFor(s, "streaming-headline")
        AdminPagesTestHooks.next({ path: "/api/admin/streaming", method: "PUT", status: 403,
                                   body: { error: { code: "forbidden", message: "Only the owner can change this." } } })
        click(find(s, "streaming-selftest-allowed"))
        tryVerify(function() { var h = find(s, "snack-host"); return h !== null && h.text.indexOf("Couldn't save: ") === 0 },
                  5000, "Couldn't save: …, not " + (find(s, "snack-host") || {}).text)
        compare(find(s, "streaming-selftest-allowed").checked, true)
    }

    function test_streaming_selftest_runs_once_at_a_time() {
        var s = openSettings("olive", ["stream.v1"])
        waitFor(s, "streaming-headline")
        AdminPagesTestHooks.control("POST", "streaming", { selftest_bps: 25000000 })
        AdminPagesTestHooks.next({ path: "/api/admin/streaming/selftest", method: "POST", gate: "selftest" })
        var button = find(s, "streaming-selftest")
        click(button)
        tryCompare(find(button, "button-label") || button, "label", "Testing…")
        click(button)
        wait(200)
        AdminPagesTestHooks.control("POST", "gate", { gate: "selftest" })
        tryCompare(button, "label", "Test upload now")
        compare(sent("POST", "/api/admin/streaming/selftest").length, 1, "one test while one runs")
        tryVerify(function() { var l = find(s, "streaming-selftest-last"); return l !== null && l.text.indexOf("Last: ~25 Mbps, ") === 0 },
                  5000, "the last test shows, not " + (find(s, "streaming-selftest-last") || {}).text)
    }

    function test_streaming_for_an_admin() {
        var s = openSettings("ada", ["stream.v1"])
        waitFor(s, "streaming-headline")
        compare(find(s, "streaming-enabled").enabled, false)
        compare(find(s, "streaming-selftest-allowed").enabled, false)
        compare(find(s, "streaming-selftest"), null, "only the owner tests")
        compare(find(s, "streaming-selftest-allowed-subtitle").text, "Only the owner can change this.")
    }
}
