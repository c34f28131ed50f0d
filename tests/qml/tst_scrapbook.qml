import QtQuick
import QtTest
import Ombla
import OmblaTest

// The scrapbook against the test server, on a virtual clock in March 2026:
// the one move to the newest year with keepsakes, the chips, the subtitle,
// the month columns, stubs made near the screen and let go far from it,
// the hover growth and the click, a failed load and "Try again".
TestCase {
    id: tc
    name: "Scrapbook"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    SignalSpy {
        id: openedSpy
        signalName: "opened"
    }

    Component {
        id: screenComponent
        ScrapbookScreen {
            width: 1440
            height: 900
        }
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i) {
            var f = find(kids[i], name)
            if (f)
                return f
        }
        return null
    }
    function shown(root, name) {
        var item = find(root, name)
        return item !== null && item.visible
    }
    function night(id, day, title) {
        return {id: id, title: {id: 7, name: title || "Night " + id}, started_at: day + "T19:00:00.000Z",
                people: [{id: 1, display_name: "Olive"}, {id: 2, display_name: "Ada"}]}
    }
    // Two nights in March 2025, one in February 2025, one in 2024.
    readonly property var nights: [night("m1", "2025-03-08"), night("m2", "2025-03-02"),
                                   night("f1", "2025-02-14"), night("o1", "2024-06-01")]
    // Opens the screen on 10 March 2026 with these keepsakes and years.
    function open(items, years, routeYear) {
        RecapTestHooks.start({}, "olive", [], Date.UTC(2026, 2, 10, 12))
        RecapTestHooks.setKeepsakes({items: items, years: years, fail: null})
        var args = routeYear === undefined ? {} : {year: routeYear}
        return createTemporaryObject(screenComponent, tc, {route: {args: args}})
    }
    function queries() {
        var all = RecapTestHooks.requests("/api/keepsakes")
        var out = []
        for (var i = 0; i < all.length; ++i)
            out.push(all[i].query)
        return out
    }
    function cleanup() {
        openedSpy.target = null
        openedSpy.clear()
        RecapTestHooks.stop()
    }

    function test_movesOnceToTheNewestYearWithKeepsakes() {
        var s = open(nights, [2025, 2024])
        var seen = []
        s.chipsChanged.connect(function() { seen.push(s.chips.join(",")) })
        compare(s.yearInView, 2026)
        tryCompare(s, "yearInView", 2025)
        verify(seen.indexOf("2026,2025,2024") >= 0, "2026's empty page showed its chips first: " + seen)
        tryCompare(s, "state_", "stubs")
        compare(s.chips.join(","), "2025,2024")
        verify(shown(s, "scrapbook-year-2025") && shown(s, "scrapbook-year-2024"))
        verify(!find(s, "scrapbook-year-2026"))
        compare(find(s, "scrapbook-subtitle").text, "3 nights to remember in 2025.")
        tryVerify(function() { return shown(s, "scrapbook-month-2025-3") && shown(s, "scrapbook-month-2025-2") })
        compare(queries(), ["year=2026", "year=2025"])
        // The running numbers count the year's nights, the oldest first.
        var stub = find(find(s, "stub-m1"), "stub-number")
        compare(stub.text, "003")
        compare(find(s, "stub-m1").Accessible.name, "Movie night: Night m1, " + KeepsakeViews.stub(
                    s.months[0].stubs[0].keepsake, 3).when)
    }

    function test_aChosenEmptyYearStays() {
        var s = open(nights, [2025, 2024, 2023], 2025)
        tryCompare(s, "state_", "stubs")
        compare(s.chips.join(","), "2025,2024,2023")
        mouseClick(find(s, "scrapbook-year-2023"))
        compare(s.yearInView, 2023)
        tryCompare(s, "state_", "empty")
        verify(shown(s, "scrapbook-empty"))
        compare(find(s, "scrapbook-subtitle").text, "A ticket stub for every movie night and watch party.")
        waitForRendering(s)
        compare(s.yearInView, 2023, "no move after a choice")
        compare(queries(), ["year=2025", "year=2023"])
    }

    function test_subtitles_data() {
        return [
            {tag: "none", items: [], years: [], route: 2026, text: "A ticket stub for every movie night and watch party.", chips: false},
            {tag: "one", items: [night("o1", "2024-06-01")], years: [2024], route: 2024, text: "1 night to remember in 2024.", chips: false},
            {tag: "many", items: nights, years: [2025, 2024], route: 2025, text: "3 nights to remember in 2025.", chips: true},
        ]
    }
    function test_subtitles(data) {
        var s = open(data.items, data.years, data.route)
        tryVerify(function() { return s.state_ === "stubs" || s.state_ === "empty" })
        compare(find(s, "scrapbook-subtitle").text, data.text)
        compare(shown(s, "scrapbook-chips"), data.chips)
        compare(s.yearInView, data.route)
        if (data.items.length === 0)
            verify(shown(s, "scrapbook-empty"))
    }

    function test_columns_data() {
        return [
            {tag: "400", width: 400, columns: 1, tile: 400},
            {tag: "1000", width: 1000, columns: 2, tile: 488},
            {tag: "2000", width: 2000, columns: 4, tile: 482},
        ]
    }
    function test_columns(data) {
        compare(KeepsakeViews.columns(data.width), data.columns)
        compare(KeepsakeViews.tileWidth(data.width), data.tile)
        var s = open(nights, [2025, 2024], 2025)
        tryVerify(function() { return shown(s, "stub-m2") })
        // The screen lays its tiles out by the same rule for its own width.
        var month = find(s, "scrapbook-month-2025-3")
        compare(find(s, "stub-m2").width, KeepsakeViews.tileWidth(month.width))
        compare(find(s, "stub-m2").height, 224 * KeepsakeViews.tileWidth(month.width) / 520)
    }

    // 180 nights of 2025, one every other day: sixty rows of stubs, some
    // fifteen screens of them at 1440 x 900.
    readonly property int yearLength: 180
    function yearOfNights() {
        var out = []
        for (var i = 0; i < yearLength; ++i)
            out.push(night("n" + i, new Date(Date.UTC(2025, 0, 1 + 2 * i)).toISOString().slice(0, 10)))
        return out
    }
    function stubOf(s, id) {
        return find(find(s, "stub-" + id), "ticket-stub")
    }
    function made(s, id) {
        return stubOf(s, id) !== null
    }
    // How many stubs are made, and how many of those hold their picture.
    function held(s) {
        var out = {made: 0, pictured: 0}
        for (var i = 0; i < yearLength; ++i) {
            var stub = stubOf(s, "n" + i)
            if (stub) {
                out.made += 1
                out.pictured += stub.parent.layer.enabled ? 1 : 0
            }
        }
        return out
    }

    function test_stubsAreMadeNearTheScreenAndLetGoFarFromIt() {
        var s = open(yearOfNights(), [2025], 2025)
        tryCompare(s, "state_", "stubs")
        waitForRendering(s)
        var flick = s.pageFlickable
        verify(flick.contentHeight > 12 * flick.height, "fifteen screens of stubs: " + flick.contentHeight)
        // Opening the page makes the stubs on the first screen and a row
        // beyond, no more; every tile is there, placed and labelled.
        verify(made(s, "n179") && made(s, "n177"), "the newest stubs, at the top")
        verify(!made(s, "n0"), "the oldest stub, at the bottom")
        var atOpen = held(s)
        verify(atOpen.made >= 9 && atOpen.made <= 18, "stubs made at opening: " + atOpen.made)
        compare(atOpen.pictured, atOpen.made)
        var oldest = find(s, "stub-n0")
        verify(oldest.y > 0 && oldest.width > 0)
        verify(oldest.Accessible.name.indexOf("Movie night: Night n0, ") === 0, oldest.Accessible.name)

        // Scrolled down to the bottom, the oldest are made and drawn; a few
        // screens up the stubs are kept without their pictures, and the
        // newest, far above, are let go (the reaches made short here, so
        // that a test year spans them).
        for (var m = 1; m <= 12; ++m) {
            var month = find(s, "scrapbook-month-2025-" + m)
            month.pictureScreens = 3
            month.keepScreens = 8
        }
        for (var y = 0; y < flick.contentHeight - flick.height; y += 300)
            flick.contentY = y
        flick.contentY = flick.contentHeight - flick.height
        tryVerify(function() { return made(s, "n0") })
        verify(stubOf(s, "n0").parent.layer.enabled)
        compare(find(find(s, "stub-n0"), "stub-number").text, "001")
        tryVerify(function() { return !made(s, "n179") })
        var atBottom = held(s)
        verify(atBottom.made < 130, "stubs held at the bottom: " + atBottom.made)
        verify(atBottom.pictured < 60 && atBottom.pictured < atBottom.made,
               "pictures held at the bottom: " + atBottom.pictured + " of " + atBottom.made)

        // Back at the top they are made and drawn again.
        flick.contentY = 0
        tryVerify(function() { return made(s, "n179") })
        verify(stubOf(s, "n179").parent.layer.enabled)
        compare(find(find(s, "stub-n179"), "stub-number").text, "180")
        verify(!made(s, "n0"))
    }

    function test_aStubGrowsUnderThePointerAndOpensOnClick() {
        var s = open(nights, [2025, 2024], 2025)
        tryVerify(function() { return made(s, "m2") })
        var tile = find(s, "stub-m2")
        var stub = find(tile, "ticket-stub")
        var picture = stub.parent
        var rest = picture.scale
        compare(tile.z, 0)
        mouseMove(tile, tile.width / 2, tile.height / 2)
        tryCompare(tile, "z", 1)
        if (!KeepsakeViews.reduceMotion())
            tryVerify(function() { return Math.abs(picture.scale - rest * 1.025) < 1e-6 }, 1000,
                      "grown: " + picture.scale + " from " + rest)
        mouseMove(tc, 1, 1)
        tryCompare(tile, "z", 0)
        tryVerify(function() { return Math.abs(picture.scale - rest) < 1e-6 })

        // A click hands the stub's night and number on to the share dialog.
        openedSpy.target = find(s, "scrapbook-month-2025-3")
        mouseClick(tile)
        compare(openedSpy.count, 1)
        compare(openedSpy.signalArguments[0][0].id, "m2")
        compare(openedSpy.signalArguments[0][1], 2)
    }

    function test_failedThenTryAgain() {
        RecapTestHooks.start({}, "olive", [], Date.UTC(2026, 2, 10, 12))
        RecapTestHooks.setKeepsakes({items: nights, years: [2025, 2024], fail: 404})
        var s = createTemporaryObject(screenComponent, tc, {route: {args: {year: 2025}}})
        tryVerify(function() { return shown(s, "scrapbook-error") })
        verify(!shown(s, "scrapbook-loading"))
        RecapTestHooks.setKeepsakes({fail: null})
        mouseClick(find(s, "scrapbook-retry"))
        tryCompare(s, "state_", "stubs")
        tryVerify(function() { return shown(s, "scrapbook-month-2025-3") })
        verify(!shown(s, "scrapbook-error"))
        compare(queries(), ["year=2025", "year=2025"])
    }
}
