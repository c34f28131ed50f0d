import QtQuick
import QtTest
import Ombla
import OmblaTest

// The film grid's letters against the test server's generated catalog: the
// rail beside the grid, a far jump that asks its pages together (the
// server holds them all at once), and the landing at the real end of the
// content, where the picked letter stays lit.
TestCase {
    id: test
    name: "BrowseLetters"
    when: windowShown
    // Shown, so pointer and key input reach the views.
    visible: true
    width: 1440
    height: 900

    Component {
        id: screenComponent
        BrowseScreen { width: 1440; height: 900 }
    }

    function init() {
        CatalogTestHooks.start()
        // 162 titles, 6 a letter: in the 6 columns of a 1440 window the "Z"
        // titles fill the last row alone.
        CatalogTestHooks.control("POST", "catalog", { count: 162 })
        // Above 150 titles the grid would start with downloads only.
        CatalogTestHooks.rememberDownloaded("movie", false)
    }
    function cleanup() { CatalogTestHooks.stop() }

    function titlePages() {
        return CatalogTestHooks.requests("/api/titles")
    }

    function test_far_jump_asks_pages_together_and_lands_at_the_end() {
        var screen = createTemporaryObject(screenComponent, test)
        var grid = findChild(screen, "browse-controller")
        var view = findChild(screen, "browse-grid")
        var rail = findChild(screen, "browse-rail")
        tryVerify(function() { return view.count === 60 && rail.visible }, 10000)
        compare(rail.letters.length, 27)
        compare(grid.letter, "#")
        // The rows the jump computes are the rows the view lays out.
        var port = findChild(screen, "browse-port")
        compare(port.columns, 6)
        var first = view.itemAtIndex(0)
        compare(view.itemAtIndex(port.columns - 1).y, first.y)
        compare(view.itemAtIndex(port.columns).y - first.y, port.rowExtent)

        CatalogTestHooks.clearRequests()
        CatalogTestHooks.control("POST", "next", { path: "/api/titles", sticky: true, gate: "pages" })
        rail.forceActiveFocus()
        keyClick("z")
        compare(grid.bubble, "Z")
        // Pages 2 and 3 are both held by the server at the same time.
        tryVerify(function() {
            return titlePages().filter(function(r) { return r.status === 0 }).length === 2
        }, 10000)
        compare(titlePages().map(function(r) {
            return r.query_items.filter(function(p) { return p[0] === "page" })[0][1]
        }).sort(), ["2", "3"])
        CatalogTestHooks.control("POST", "gate", { gate: "pages" })

        tryVerify(function() { return view.count === 162 }, 10000)
        tryVerify(function() { return grid.bubble === undefined }, 10000)
        // The last row cannot reach the reading line: the view rests at the
        // real end of its content, which already holds the header.
        var end = view.contentHeight + view.bottomMargin - view.height
        compare(view.maxOffset, end)
        tryVerify(function() { return Math.abs(view.contentY - view.originY - end) < 1 }, 5000)
        compare(grid.letter, "Z")
        compare(findChild(rail, "rail-marker").visible, true)

        // A pixel of scrolling hands the letter back to the reading line.
        view.contentY -= 2
        tryCompare(grid, "letter", "Y")
    }

    function test_rail_only_for_the_name_sort() {
        var screen = createTemporaryObject(screenComponent, test)
        var rail = findChild(screen, "browse-rail")
        var grid = findChild(screen, "browse-controller")
        tryVerify(function() { return rail.visible }, 10000)
        grid.sort = "added"
        verify(!rail.visible)
        grid.sort = "name"
        tryVerify(function() { return rail.visible }, 10000)
    }
}
