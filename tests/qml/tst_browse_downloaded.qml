import QtQuick
import QtTest
import Ombla
import OmblaTest

// The film grid's Downloaded chip on the real download engine and the test
// server: the chip narrows the grid to what finished here, the choice is
// kept for the next screen, a download that finishes meanwhile joins the
// grid, and with nothing downloaded "Show everything" brings the catalog
// back.
TestCase {
    id: test
    name: "BrowseDownloaded"
    when: windowShown
    visible: true
    width: 1440
    height: 900

    // The default world's two films.
    readonly property var alpha: ({id: 11, title: 1, titleName: "Alpha Film", name: "alpha.mkv", size: 1048699})
    readonly property var beta: ({id: 12, title: 2, titleName: "Beta Film", name: "beta.mkv", size: 300000})

    Component {
        id: screenComponent
        BrowseScreen { width: 1440; height: 900 }
    }

    function init() { DownloadsTestHooks.start(1) }
    function cleanup() { DownloadsTestHooks.stop() }

    function open() {
        var screen = createTemporaryObject(screenComponent, test)
        waitForRendering(screen)
        return screen
    }
    function find(item, name) {
        var found = findChild(item, name)
        verify(found !== null, "no " + name)
        return found
    }
    function names(grid) {
        return grid.items.map(function(c) { return c.name })
    }
    function download(file) {
        var job = DownloadsTestHooks.enqueue(file)
        tryVerify(function() { return DownloadsTestHooks.status(job) === "completed" }, 10000)
    }
    function titlePages() {
        return JSON.parse(DownloadsTestHooks.recorded("/api/titles")).length
    }

    function test_chip_narrows_the_grid_to_the_downloads_and_follows_them() {
        download(alpha)
        var screen = open()
        var grid = find(screen, "browse-controller")
        var view = find(screen, "browse-grid")
        // Two films on the server: far below the count that starts filtered.
        tryVerify(function() { return view.count === 2 && !grid.loading }, 10000)
        verify(!grid.downloaded)
        var chip = find(view.headerItem, "browse-downloaded")
        verify(!chip.selected)

        mouseClick(chip)
        verify(chip.selected)
        tryVerify(function() { return view.count === 1 }, 5000)
        compare(names(grid), ["Alpha Film"])
        verify(!grid.hasMore)

        // The next screen starts with the kept choice and asks the server nothing.
        var asked = titlePages()
        screen.destroy()
        var again = open()
        var grid2 = find(again, "browse-controller")
        tryVerify(function() { return grid2.downloaded && grid2.items.length === 1 }, 5000)
        compare(titlePages(), asked)

        // A download that finishes meanwhile joins the filtered grid.
        download(beta)
        tryVerify(function() { return grid2.items.length === 2 }, 5000)
        compare(names(grid2).sort(), ["Alpha Film", "Beta Film"])
        compare(titlePages(), asked)

        mouseClick(find(find(again, "browse-grid").headerItem, "browse-downloaded"))
        verify(!grid2.downloaded)
        tryVerify(function() { return titlePages() > asked && !grid2.loading }, 10000)
        compare(grid2.total, 2)
    }

    function test_nothing_downloaded_offers_everything() {
        var screen = open()
        var grid = find(screen, "browse-controller")
        var view = find(screen, "browse-grid")
        tryVerify(function() { return view.count === 2 && !grid.loading }, 10000)
        mouseClick(find(view.headerItem, "browse-downloaded"))
        var empty = find(screen, "browse-empty")
        tryVerify(function() { return empty.visible }, 5000)
        compare(empty.title, "Nothing downloaded here yet")
        compare(empty.message, "Turn off Downloaded to see everything in Movies.")
        compare(empty.icon, "download_done")

        var button = findChild(screen, "browse-show-everything")
        verify(button !== null && button.visible)
        waitForRendering(screen)
        mouseClick(button)
        verify(!grid.downloaded)
        tryVerify(function() { return view.count === 2 && !grid.loading }, 10000)
        verify(!empty.visible)
    }
}
