import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The admin logs page against the test server: the server log's first
// page, its filters (typing waits 400 ms on the virtual clock), the live
// tail, older lines, the keep level and failures; and the reports people's
// apps sent: the list, the dialog with its parts, and delete after asking.
TestCase {
    id: tc
    name: "AdminLogs"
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
    function overlay() { return stage.Overlay.overlay }
    function sent(method, path) {
        return AdminPagesTestHooks.requests(path).filter(function(r) { return r.method === method })
    }
    function reads() { return sent("GET", "/api/admin/logs") }
    // The query of a request as an object.
    function query(r) {
        var out = {}
        for (var i = 0; i < r.query_items.length; ++i)
            out[r.query_items[i][0]] = r.query_items[i][1]
        return out
    }
    function lastQuery() { var all = reads(); return query(all[all.length - 1]) }
    function findState(s) {
        var view = find(s, "server-logs")
        for (var i = 0; i < view.data.length; ++i)
            if (view.data[i].objectName === "server-logs-state")
                return view.data[i]
        return null
    }
    function count(s) { return findState(s).lines.count }
    // The messages shown, top first.
    function messages(s) {
        var list = find(s, "logs-list")
        var out = []
        for (var i = 0; i < list.count; ++i) {
            list.currentIndex = i
            var tile = list.currentItem
            out.push(find(tile, "logTileMessage").text)
        }
        return out
    }

    function open(page) {
        AdminPagesTestHooks.start()
        var r = { canPop: function() { return true }, pop: function() {}, go: function(l) {}, replace: function(l) {} }
        return createTemporaryObject(screenComponent, stage, { router: r, page: page || "logs" })
    }
    function openLogs() {
        var s = open("logs")
        waitFor(s, "logs-list")
        return s
    }
    // Reads that follow fn, once the count of lines settles.
    function after(s, fn) {
        var n = reads().length
        fn()
        tryVerify(function() { return reads().length > n }, 5000, "a new read")
        tryVerify(function() { return !findState(s).loading }, 5000, "the read is over")
    }

    function cleanup() {
        for (var i = stage.children.length - 1; i >= 0; --i)
            stage.children[i].destroy()
        wait(0)
        AdminPagesTestHooks.stop()
    }

    function test_first_page_is_the_last_hour_newest_first() {
        var s = openLogs()
        compare(canon(query(reads()[0])), canon({ since: "1h", limit: "200" }))
        tryCompare(findState(s).lines, "count", 13)
        var shown = messages(s)
        compare(shown[0], "GET /api/titles/99 500")
        compare(shown[12], "session started")
        compare(find(s, "logs-server-level").currentText, "info and up")
        compare(find(s, "logs-older"), null, "the server has no more")
    }

    function test_filters_data() {
        return [
            { tag: "level", act: function(s) { click(find(s, "logs-level-warn")) },
              query: { level: "warn", since: "1h", limit: "200" }, lines: 4 },
            { tag: "component", act: function(s) { click(find(s, "logs-component-scan")) },
              query: { component: "scan", since: "1h", limit: "200" }, lines: 2 },
            { tag: "all time", act: function(s) { click(find(s, "logs-range-all")) },
              query: { limit: "200" }, lines: 20 },
            { tag: "15 minutes", act: function(s) { click(find(s, "logs-range-15m")) },
              query: { since: "15m", limit: "200" }, lines: 6 },
        ]
    }
    function test_filters(data) {
        var s = openLogs()
        tryCompare(findState(s).lines, "count", 13)
        after(s, function() { data.act(s) })
        compare(canon(lastQuery()), canon(data.query))
        tryCompare(findState(s).lines, "count", data.lines)
    }

    function test_typing_reads_once_it_pauses() {
        var s = openLogs()
        tryCompare(findState(s).lines, "count", 13)
        var n = reads().length
        var search = find(s, "logs-search")
        click(search)
        keyClick("d"); keyClick("i"); keyClick("s"); keyClick("k")
        AdminPagesTestHooks.advance(399)
        wait(100)
        compare(reads().length, n, "no read while typing")
        AdminPagesTestHooks.advance(1)
        tryVerify(function() { return reads().length === n + 1 })
        compare(lastQuery().q, "disk")
        tryCompare(findState(s).lines, "count", 1)

        click(find(s, "logs-more"))
        var user = waitFor(s, "logs-user")
        search.selectAll()
        search.remove(0, search.length)
        findState(s).setText("search", "")
        click(user)
        keyClick("o"); keyClick("l"); keyClick("i"); keyClick("v"); keyClick("e")
        AdminPagesTestHooks.advance(400)
        tryVerify(function() { return lastQuery().user === "olive" })
        tryCompare(findState(s).lines, "count", 4)
    }

    function test_nothing_matches() {
        var s = openLogs()
        findState(s).setText("search", "no such words")
        AdminPagesTestHooks.advance(400)
        waitFor(s, "logs-nothing")
    }

    function test_live_tail_puts_new_lines_on_top() {
        var s = openLogs()
        tryCompare(findState(s).lines, "count", 13)
        var cursor = 20
        click(find(s, "logs-live"))
        compare(findState(s).live, true)
        AdminPagesTestHooks.control("POST", "logs", { lines: [{ level: "warn", component: "stream", msg: "a fresh line" }] })
        var n = reads().length
        AdminPagesTestHooks.advance(2000)
        tryVerify(function() { return reads().length === n + 1 })
        compare(lastQuery().after, String(cursor))
        tryCompare(findState(s).lines, "count", 14)
        compare(messages(s)[0], "a fresh line")

        // A tick with nothing new changes nothing, and its cursor moved on.
        AdminPagesTestHooks.advance(2000)
        tryVerify(function() { return reads().length === n + 2 })
        compare(lastQuery().after, "21")
        compare(findState(s).lines.count, 14)

        click(find(s, "logs-live"))
        compare(findState(s).live, false)
        AdminPagesTestHooks.advance(6000)
        wait(100)
        compare(reads().length, n + 2, "no tail once off")
    }

    function test_load_older() {
        AdminPagesTestHooks.start()
        var more = []
        for (var i = 0; i < 250; ++i)
            more.push({ msg: "line " + i, ago_s: 30 })
        AdminPagesTestHooks.control("POST", "logs", { lines: more })
        var s = createTemporaryObject(screenComponent, stage, { router: { canPop: function() { return true } }, page: "logs" })
        waitFor(s, "logs-list")
        tryCompare(findState(s).lines, "count", 200)
        verify(findState(s).hasMore)
        var list = find(s, "logs-list")
        list.positionViewAtEnd()
        var older = waitFor(s, "logs-older")
        after(s, function() { click(older) })
        compare(lastQuery().before, "71", "below the oldest line shown")
        tryCompare(findState(s).lines, "count", 263)
        verify(!findState(s).hasMore)
    }

    function test_keep_level_is_the_servers() {
        var s = openLogs()
        var box = find(s, "logs-server-level")
        box.activated(2)
        tryVerify(function() { return sent("PUT", "/api/admin/logs/level").length === 1 })
        compare(canon(sent("PUT", "/api/admin/logs/level")[0].json), canon({ level: "warn" }))
        tryCompare(box, "currentText", "warnings")
        // The server now drops info lines as they come.
        var added = AdminPagesTestHooks.control("POST", "logs", { lines: [{ level: "info", msg: "dropped" }] }).added
        compare(added.length, 0)
    }

    function test_a_failed_read_offers_another_try() {
        AdminPagesTestHooks.start()
        AdminPagesTestHooks.next({ path: "/api/admin/logs", status: 503,
                                   body: { error: { code: "unavailable", message: "The log is busy." } } })
        var s = createTemporaryObject(screenComponent, stage, { router: { canPop: function() { return true } }, page: "logs" })
        var failure = waitFor(s, "logs-failure-text")
        compare(failure.text, "Something went wrong on the server. Please try again.")
        click(find(s, "logs-retry"))
        waitFor(s, "logs-list")
        tryCompare(findState(s).lines, "count", 13)
    }

    function test_a_line_opens_to_its_fields() {
        var s = openLogs()
        tryCompare(findState(s).lines, "count", 13)
        var tile = find(s, "logs-line-20")
        compare(find(tile, "logTileFieldsPanel"), null)
        click(find(tile, "logTileMessage"))
        var fields = waitFor(tile, "logTileFields")
        verify(fields.text.indexOf("/api/titles/99") >= 0, fields.text)
    }

    // ---- reports ---------------------------------------------------------

    function openReports(reports) {
        AdminPagesTestHooks.start()
        if (reports)
            AdminPagesTestHooks.control("POST", "reports", { reports: reports, replace: true })
        var s = createTemporaryObject(screenComponent, stage, { router: { canPop: function() { return true } }, page: "logs" })
        waitFor(s, "logs-list")
        click(find(s, "logs-tab-reports"))
        waitFor(s, "log-reports")
        return s
    }

    function test_reports_list() {
        var s = openReports([
            { id: 91, user_id: 3, fixture: "bundle", device_name: "Sam's laptop", app_version: "1.4.0",
              platform: "linux", note: "It froze", file_name: "ombla-logs.zip" },
            { id: 92, fixture: "notes", file_name: "notes.zip" },
        ])
        var row = waitFor(s, "report-91")
        compare(find(row, "report-title").text, "Sam · Sam's laptop")
        verify(find(row, "report-detail").text.indexOf("Ombla 1.4.0") >= 0, find(row, "report-detail").text)
        compare(find(row, "report-note").text, "\"It froze\"")
        compare(find(find(s, "report-92"), "report-title").text, "Someone")
        compare(find(find(s, "report-92"), "report-note"), null)
    }

    function test_no_reports() {
        var s = openReports([])
        compare(waitFor(s, "reports-empty").text, "No reports yet. People send them from Settings, Help, Diagnostics.")
    }

    function test_report_dialog_data() {
        return [
            { tag: "bundle", fixture: "bundle", chips: ["ombla-app.log", "device.json"], shown: "ombla-app.log",
              first: "2026-03-02T09:00:00.000Z INFO  [app] Ombla 1.4.0 started" },
            { tag: "plain file", fixture: "plain", chips: ["report.txt"], shown: "report.txt", first: "A plain note" },
            { tag: "damaged zip", fixture: "truncated", chips: ["report.txt"], shown: "report.txt", first: null },
            { tag: "folders only", fixture: "dirs", chips: [], shown: "", first: null },
        ]
    }
    function test_report_dialog(data) {
        var s = openReports([{ id: 93, user_id: 3, fixture: data.fixture, device_name: "Den", note: "Look" }])
        click(find(waitFor(s, "report-93"), "report-view"))
        var dialog = overlay()
        compare(waitFor(dialog, "report-dialog-title").text, "From Sam · Den")
        compare(find(dialog, "report-dialog-note").text, "\"Look\"")
        if (data.chips.length === 0) {
            compare(find(dialog, "report-dialog-empty").text, "This report holds no files.")
        } else {
            for (var i = 0; i < data.chips.length; ++i)
                verify(find(dialog, "report-part-" + data.chips[i]) !== null, data.chips[i])
            compare(find(dialog, "report-part-" + data.shown).selected, true)
            var rows = find(dialog, "report-dialog-text")
            if (data.first !== null)
                tryVerify(function() { return rows.count > 0 && rows.model[0] === data.first }, 5000, rows.model[0])
        }
        click(find(dialog, "report-dialog-close"))
        tryVerify(function() { return find(overlay(), "report-dialog-title") === null })
    }

    function test_report_dialog_switches_parts() {
        var s = openReports([{ id: 94, user_id: 3, fixture: "bundle" }])
        click(find(waitFor(s, "report-94"), "report-view"))
        var dialog = overlay()
        click(waitFor(dialog, "report-part-device.json"))
        var rows = find(dialog, "report-dialog-text")
        tryVerify(function() { return rows.model.join("\n").indexOf("Sam's laptop") >= 0 }, 5000, String(rows.model))
        compare(find(dialog, "report-part-ombla-app.log").selected, false)
    }

    function test_delete_asks_then_reloads_data() {
        return [{ tag: "delete", yes: true }, { tag: "cancel", yes: false }]
    }
    function test_delete_asks_then_reloads(data) {
        var s = openReports()
        var row = waitFor(s, "report-61")
        var loads = sent("GET", "/api/admin/logs/reports").length
        click(find(row, "report-delete"))
        compare(waitFor(overlay(), "confirm-action-title").text, "Delete this report?")
        compare(find(overlay(), "confirm-action-message").text, "The logs Sam sent will be gone.")
        click(find(overlay(), data.yes ? "confirm-action" : "confirm-cancel"))
        if (data.yes) {
            tryVerify(function() { return sent("DELETE", "/api/admin/logs/reports/61").length === 1 })
            tryVerify(function() { return sent("GET", "/api/admin/logs/reports").length > loads }, 5000, "the list is read again")
            waitFor(s, "reports-empty")
        } else {
            wait(200)
            compare(sent("DELETE", "/api/admin/logs/reports/61").length, 0)
            verify(find(s, "report-61") !== null)
        }
    }

    function test_switching_tabs_starts_afresh() {
        var s = openReports()
        click(find(s, "logs-tab-server"))
        waitFor(s, "logs-list")
        compare(findState(s).since, "1h")
        compare(findState(s).live, false)
    }
}
