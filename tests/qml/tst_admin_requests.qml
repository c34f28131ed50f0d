import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The admin requests page against the test server: waiting requests with
// Approve and Decline, the first twelve answered ones, Retry on failed ones.
TestCase {
    id: tc
    name: "AdminRequests"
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
    function count(root, prefix) {
        var n = 0
        var walk = function(item) {
            if (!item || !item.visible)
                return
            if (item.objectName.indexOf(prefix) === 0)
                ++n
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i)
                walk(kids[i])
        }
        walk(root)
        return n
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

    // The seeded requests 41 (pending) and 42 (failed) of sam, a show
    // request naming seasons 3 and 1, one whose requester is unknown, and
    // twenty answered ones.
    function open(extra) {
        AdminPagesTestHooks.start()
        var add = [
            { id: 60, user_id: 3, kind: "show", name: "Dark", year: 2017, seasons: [3, 1],
              note: "All of it", status: "pending" },
            { id: 61, user_id: 99, name: "Nobody's", status: "pending" },
        ]
        for (var i = 0; i < 20; ++i)
            add.push({ id: 100 + i, user_id: 2, name: "Old " + i,
                       status: ["available", "downloading", "partially_available", "declined"][i % 4] })
        AdminPagesTestHooks.control("POST", "media_requests", { add: extra || add })
        var s = createTemporaryObject(screenComponent, stage, { page: "requests" })
        waitFor(s, "admin-page-title")
        return s
    }

    function cleanup() {
        for (var i = stage.children.length - 1; i >= 0; --i)
            stage.children[i].destroy()
        wait(0)
        AdminPagesTestHooks.stop()
    }

    function test_lists_and_lines() {
        var s = open()
        compare(find(s, "admin-page-subtitle").text, "3 waiting for an answer")
        var waiting = find(s, "waiting-requests")
        compare(count(waiting, "admin-request-"), 3)
        compare(find(waiting, "request-asked-60").text, "Sam asked · seasons 1, 3")
        compare(find(waiting, "request-note-60").text, "“All of it”")
        compare(find(waiting, "request-asked-61").text, "Someone asked")
        compare(find(waiting, "request-note-61"), null)
        var recent = find(s, "recent-requests")
        compare(count(recent, "recent-request-"), 12, "12 of the 21 answered")
        // Newest first: the twenty of ada come before sam's failed 42.
        compare(find(recent, "recent-line-118").text, "Ada · partially available")
        compare(find(recent, "recent-line-117").text, "Ada · downloading")
        compare(count(recent, "retry-"), 0, "only failed requests offer Retry")
    }

    function test_approve_decline_and_retry() {
        var s = open([{ id: 62, user_id: 2, name: "Up", status: "pending" }])
        mouseClick(find(s, "approve-41"))
        snack(s, "Approved Delta Film")
        compare(sent("POST", "/api/admin/requests/41/approve")[0].json, {})
        tryVerify(function() { return find(s, "admin-request-41") === null }, 5000, "read again")
        verify(find(s, "recent-request-41"))

        // Cancel sends nothing.
        mouseClick(find(s, "decline-62"))
        compare(waitFor(overlay(), "admin-dialog-heading").text, "Decline Up?")
        mouseClick(find(overlay(), "cancel-decline"))
        tryVerify(function() { return find(overlay(), "decline-note") === null })
        keyClick(Qt.Key_Escape)
        wait(100)
        compare(sent("PATCH", "/api/admin/requests/62").length, 0)

        // An empty note is still sent.
        mouseClick(find(s, "decline-62"))
        waitFor(overlay(), "decline-note")
        mouseClick(find(overlay(), "confirm-decline"))
        waitSent("PATCH", "/api/admin/requests/62", 1)
        compare(sent("PATCH", "/api/admin/requests/62")[0].json, { status: "declined", admin_note: "" })
        snack(s, "Declined Up")
        tryCompare(find(s, "admin-page-subtitle"), "text", "Nothing waiting for you.")
        compare(find(s, "waiting-requests"), null)

        mouseClick(find(s, "retry-42"))
        waitSent("POST", "/api/admin/requests/42/retry", 1)
        snack(s, "Trying Epsilon Film again")
        tryVerify(function() { return find(s, "retry-42") === null }, 5000, "the list was read again")
    }

    function test_a_failed_answer_reads_the_list_anyway() {
        var s = open([])
        var before = sent("GET", "/api/requests").length
        AdminPagesTestHooks.next({ path: "/api/admin/requests/41/approve", status: 409,
                                   body: { error: "conflict", message: "Someone else answered it." } })
        mouseClick(find(s, "approve-41"))
        snack(s, "Someone else answered it.")
        tryVerify(function() { return sent("GET", "/api/requests").length > before })
    }
}
