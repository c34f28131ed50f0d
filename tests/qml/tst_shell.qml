import QtQuick
import QtTest
import Ombla
import OmblaTest

TestCase {
    id: tc
    name: "Shell"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    // A router stand-in that records where the shell sends the app.
    QtObject {
        id: fakeRouter
        property var went: []
        function go(location) { went = went.concat([location]) }
    }

    Component {
        id: shellComponent
        AppShell {
            router: fakeRouter
            Rectangle { anchors.fill: parent; color: "black" }
        }
    }
    Component {
        id: navComponent
        TopNav {}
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
        return null
    }

    function test_widths_data() {
        return [
            { tag: "599", width: 599, phone: true, compact: true },
            { tag: "600", width: 600, phone: false, compact: true },
            { tag: "1280", width: 1280, phone: false, compact: false },
        ]
    }
    function test_widths(data) {
        var shell = createTemporaryObject(shellComponent, tc, { width: data.width, height: 700 })
        verify(shell)
        compare(shell.phone, data.phone)
        compare(shell.topNav.visible, !data.phone)
        compare(shell.topNav.compact, data.compact)
        var mark = findByName(shell.topNav, "wordmark")
        compare(mark.markHeight, data.compact ? 30 : 34)
        compare(findByName(shell.topNav, "markGap").width, data.compact ? 20 : 40)
        compare(shell.topNav.height, 68)
    }

    function test_counts_data() {
        return [
            { tag: "none", downloads: 0, shown: false },
            { tag: "three", downloads: 3, shown: true },
        ]
    }
    function test_counts(data) {
        var nav = createTemporaryObject(navComponent, tc, { width: 1440, downloadCount: data.downloads })
        var link = findByName(nav, "link-/downloads")
        verify(link)
        var pill = findByName(link, "countPill")
        compare(pill.visible, data.shown)
        if (data.shown)
            compare(findByName(link, "countText").text, "3")
        compare(findByName(findByName(nav, "link-/requests"), "countPill").visible, false)
    }

    function test_linkGoesToItsRoute() {
        fakeRouter.went = []
        var shell = createTemporaryObject(shellComponent, tc, { width: 1440, height: 800, path: "/shows" })
        var link = findByName(shell.topNav, "link-/movies")
        waitForRendering(shell)
        mouseClick(link)
        tryCompare(fakeRouter, "went", ["/movies"])
        verify(findByName(shell.topNav, "link-/shows").active)
        verify(!findByName(shell.topNav, "link-/").active)
    }

    function test_searchBoxOpensFromTheQuery() {
        var shell = createTemporaryObject(shellComponent, tc,
                                          { width: 1440, height: 800, path: "/search", pageArgs: { q: "dark" } })
        var box = shell.topNav.searchBox
        verify(box.open)
        compare(box.field.text, "dark")
        tryCompare(box, "width", 260)
        var closed = createTemporaryObject(shellComponent, tc, { width: 1000, height: 800, path: "/" })
        verify(!closed.topNav.searchBox.open)
        compare(closed.topNav.searchBox.width, 40)
    }

    function test_typedTextWaitsThenNavigates() {
        fakeRouter.went = []
        var shell = createTemporaryObject(shellComponent, tc, { width: 1440, height: 800, path: "/" })
        var box = shell.topNav.searchBox
        mouseClick(findByName(box, "searchButton"))
        verify(box.open)
        // Three edits in a row: a busy machine can stretch the time between
        // three key presses past the wait, so the edits go to the box at once.
        box.changed("a")
        box.changed("a ")
        box.changed("a +")
        compare(fakeRouter.went, [])
        tryCompare(fakeRouter, "went", ["/search?q=a+%2B"], 2000)
        // What is typed into the field goes the same way.
        keyClick(Qt.Key_B)
        tryCompare(fakeRouter, "went", ["/search?q=a+%2B", "/search?q=b"], 2000)
    }

    function test_offlineBannerTakesNoRoomWhileOnline() {
        ShellTestHooks.setOnline(true)
        var shell = createTemporaryObject(shellComponent, tc, { width: 1440, height: 800 })
        compare(shell.offlineBanner.identity, "none")
        compare(shell.offlineBanner.height, 0)
    }

    function test_wordmarkIsOneTapTargetBesideTheMark() {
        fakeRouter.went = []
        var shell = createTemporaryObject(shellComponent, tc, { width: 1440, height: 800, path: "/shows" })
        var mark = findByName(shell.topNav, "wordmark")
        waitForRendering(shell)
        // The mark and the five letters on one line, centred in the bar.
        verify(mark.width > 2 * mark.height, "the wordmark is " + mark.width + " wide")
        var top = mark.mapToItem(shell.topNav, 0, 0).y
        verify(top >= 0 && top + mark.height <= shell.topNav.height)
        // The last letter goes home as the mark does.
        mouseClick(mark, mark.width - 3, mark.height / 2)
        tryCompare(fakeRouter, "went", ["/"])
    }

    // The pages the bar sits on, each inside the desktop frame.
    Component {
        id: pageShell
        AppShell {
            id: framed
            property Component page: null
            readonly property alias shownPage: holder.item
            router: fakeRouter
            Loader { id: holder; anchors.fill: parent; sourceComponent: framed.page }
        }
    }
    Component { id: placeholderPage; PlaceholderScreen { route: ({ screen: "HomeScreen", location: "/" }) } }
    Component { id: settingsPage; SettingsScreen {} }
    Component { id: diagnosticsPage; DiagnosticsScreen {} }
    Component { id: notFoundPage; NotFoundScreen { route: ({ location: "/nowhere" }) } }

    // The lowest top edge of any text a page shows, in the shell's terms.
    function firstTextTop(item, shell) {
        var top = Infinity
        if (item.visible && typeof item.text === "string" && item.text !== "" && item.height > 0)
            top = item.mapToItem(shell, 0, 0).y
        var kids = item.children
        for (var i = 0; i < kids.length; ++i)
            top = Math.min(top, firstTextTop(kids[i], shell))
        return top
    }

    function test_pagesStartBelowTheBar_data() {
        return [
            { tag: "placeholder", page: placeholderPage },
            { tag: "settings", page: settingsPage },
            { tag: "diagnostics", page: diagnosticsPage },
            { tag: "not found", page: notFoundPage },
        ]
    }
    function test_pagesStartBelowTheBar(data) {
        var shell = createTemporaryObject(pageShell, tc, { width: 1440, height: 900, page: data.page })
        tryVerify(function() { return shell.shownPage !== null })
        waitForRendering(shell)
        var top = firstTextTop(shell.shownPage, shell)
        verify(top < Infinity, "the page shows a title")
        verify(top >= shell.topNav.height, "the first text starts at " + top + ", under the bar")
    }
}
