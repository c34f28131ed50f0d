import QtQuick
import QtTest
import Ombla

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
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Plus)
        compare(fakeRouter.went, [])
        tryCompare(fakeRouter, "went", ["/search?q=a+%2B"], 2000)
    }

    function test_offlineBannerTakesNoRoomWhileOnline() {
        var shell = createTemporaryObject(shellComponent, tc, { width: 1440, height: 800 })
        compare(shell.offlineBanner.identity, "none")
        compare(shell.offlineBanner.height, 0)
    }
}
