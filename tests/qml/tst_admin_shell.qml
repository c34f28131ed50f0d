import QtQuick
import QtTest
import Ombla
import OmblaTest

// The admin panel's shell over the real registry and the test server: who
// gets the panel, the rail's entries, the pages routed to, the wide and
// narrow rail, and leaving it.
TestCase {
    id: tc
    name: "AdminShell"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    Item { id: stage; anchors.fill: parent }

    Component {
        id: screenComponent
        AdminScreen { width: tc.width; height: tc.height }
    }

    function findByName(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children
        for (var i = 0; i < kids.length; ++i) {
            var found = findByName(kids[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item)
            return findByName(item.contentItem, name)
        return null
    }

    // The router as the screen uses it, recording what it was asked.
    function router(canPop) {
        var r = { calls: [] }
        r.canPop = function() { return canPop }
        r.pop = function() { r.calls.push("pop"); return true }
        r.go = function(l) { r.calls.push("go " + l) }
        r.replace = function(l) { r.calls.push("replace " + l) }
        return r
    }

    function open(role, caps, args, canPop) {
        TravelTestHooks.start(role, caps === undefined ? ["satellite.v1"] : caps)
        var r = router(canPop === true)
        var props = { router: r }
        for (var k in args)
            props[k] = args[k]
        var s = createTemporaryObject(screenComponent, stage, props)
        verify(s)
        return { screen: s, router: r }
    }

    function cleanup() {
        for (var i = stage.children.length - 1; i >= 0; --i)
            stage.children[i].destroy()
        wait(0)
        TravelTestHooks.stop()
    }

    function test_admins_only_data() {
        return [ { tag: "member", role: "member" }, { tag: "guest", role: "guest" } ]
    }
    function test_admins_only(data) {
        var o = open(data.role, ["satellite.v1"], { page: "travelBox", segment: "travelBox" })
        var notice = findByName(o.screen, "admin-only")
        tryVerify(function() { return notice.visible })
        verify(!findByName(o.screen, "admin-panel").visible)
        compare(findByName(o.screen, "travel-box-page"), null, "no admin page is made")
        compare(TravelTestHooks.requests("/api/admin/*").length, 0, "no admin data is read")
        mouseClick(findByName(o.screen, "admin-only-back"))
        compare(o.router.calls, ["go /"])
    }

    function test_rail_for_the_owner() {
        var o = open("owner", ["satellite.v1"], { page: "overview" })
        tryVerify(function() { return findByName(o.screen, "rail-travelBox") !== null })
        // Only the pages this build has are listed, in rail order.
        var list = findByName(o.screen, "admin-rail-list")
        var names = []
        for (var i = 0; i < list.contentItem.children.length; ++i) {
            var n = list.contentItem.children[i].objectName
            if (n.indexOf("rail-") === 0)
                names.push(n)
        }
        names.sort(function(a, b) {
            return findByName(o.screen, a).y - findByName(o.screen, b).y
        })
        compare(names, ["rail-overview", "rail-people", "rail-requests", "rail-library", "rail-schedule",
                        "rail-collections", "rail-devices", "rail-travelBox", "rail-integrations",
                        "rail-packs", "rail-updates", "rail-logs", "rail-settings"])
        verify(findByName(o.screen, "rail-overview").selected)
        verify(findByName(o.screen, "overview-page"))
        verify(findByName(o.screen, "admin-page-overview"), "the page area's scroll key")
        mouseClick(findByName(o.screen, "rail-devices"))
        compare(o.router.calls, ["replace /admin/devices"])
    }

    function test_routed_pages_data() {
        return [
            { tag: "avatars", page: "packs", segment: "avatars", key: "admin-page-packs", shown: "packs-page" },
            { tag: "an unknown page", page: "overview", segment: "abc", key: "admin-page-overview" },
            { tag: "title/abc", page: "overview", titleId: 0, key: "admin-title-0" },
        ]
    }
    function test_routed_pages(data) {
        var args = { page: data.page, segment: data.segment || "" }
        if (data.titleId !== undefined)
            args.titleId = data.titleId
        var o = open(data.role || "owner", ["satellite.v1"], args)
        // A page this build lacks shows the overview.
        var shown = data.shown || "overview-page"
        tryVerify(function() { return findByName(o.screen, shown) !== null }, 5000, shown)
        verify(findByName(o.screen, data.key), data.key)
        if (data.shown === "packs-page")
            verify(findByName(o.screen, "packs-tab-avatars").checked, "the avatars route opens its tab")
        if (data.titleId !== undefined) {
            compare(o.screen.currentPage, "library")
            verify(!findByName(o.screen, "rail-overview").selected)
        }
        compare(o.router.calls, [])
    }

    function test_no_trips() {
        var o = open("owner", [], { page: "overview" })
        tryVerify(function() { return findByName(o.screen, "rail-overview") !== null })
        compare(findByName(o.screen, "rail-travelBox"), null)
        verify(findByName(o.screen, "overview-page"))
        compare(o.router.calls, [], "the overview is there without trips")
    }
    function test_no_trips_travel_box_path() {
        var direct = open("owner", [], { page: "travelBox", segment: "travelBox" })
        tryVerify(function() { return findByName(direct.screen, "travel-box-page") !== null })
        compare(findByName(direct.screen, "rail-travelBox"), null)
        compare(direct.router.calls, [])
    }

    function test_wide_and_narrow() {
        var o = open("owner", ["satellite.v1"], { page: "travelBox", segment: "travelBox" })
        var rail = findByName(o.screen, "admin-rail")
        tryVerify(function() { return findByName(o.screen, "travel-box-page") !== null })
        var page = findByName(o.screen, "travel-box-page")
        o.screen.width = 899
        compare(rail.width, 72)
        o.screen.width = 900
        compare(rail.width, 220)
        compare(findByName(o.screen, "travel-box-page"), page, "the page stays as it was")
    }

    function test_leaving_data() {
        return [ { tag: "opened from a link", canPop: false, expected: ["go /"] },
                 { tag: "opened from the app", canPop: true, expected: ["pop"] } ]
    }
    function test_leaving(data) {
        var o = open("owner", ["satellite.v1"], { page: "travelBox", segment: "travelBox" },
                     data.canPop)
        var close = findByName(o.screen, "admin-close")
        tryVerify(function() { return close.visible })
        mouseClick(close)
        compare(o.router.calls, data.expected)
    }

    function test_role_change_rebuilds() {
        var o = open("admin", ["satellite.v1"], { page: "travelBox", segment: "travelBox" })
        tryVerify(function() { return findByName(o.screen, "travel-box-page") !== null })
        TravelTestHooks.setRole("member", ["satellite.v1"])
        tryVerify(function() { return findByName(o.screen, "admin-only").visible })
        tryVerify(function() { return findByName(o.screen, "travel-box-page") === null })
    }
}
