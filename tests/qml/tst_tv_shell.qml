import QtQuick
import QtTest
import Ombla

// The TV frame around a page: the sections with the current one for the
// path, the bell and "Watching as" hidden while there is nothing to show,
// and Up and Down between the bar and the page, each back to its last
// focused control.
TestCase {
    id: test
    name: "TvShell"
    when: windowShown
    visible: true
    width: 1920
    height: 1080

    Component {
        id: shellComponent
        TvShell {
            width: 1920
            height: 1080
            path: "/tv/home"
            property alias first: first
            property alias second: second
            Row {
                y: 60
                x: 96
                spacing: 28
                TvFocusable { id: first; objectName: "page-first"; width: 300; height: 170 }
                TvFocusable { id: second; objectName: "page-second"; width: 300; height: 170 }
            }
        }
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i) {
            var found = find(kids[i], name)
            if (found)
                return found
        }
        return null
    }
    function focusedName() {
        var item = test.Window.window.activeFocusItem
        while (item && item.objectName === "")
            item = item.parent
        return item ? item.objectName : ""
    }
    function textOf(item) {
        for (var i = 0; i < item.children.length; ++i) {
            var kid = item.children[i]
            if (kid.text !== undefined)
                return kid
            var inner = textOf(kid)
            if (inner)
                return inner
        }
        return null
    }

    function test_sectionsAndHiddenSlots() {
        var shell = createTemporaryObject(shellComponent, test)
        var home = find(shell, "tv-nav-Home")
        var search = find(shell, "tv-nav-Search")
        verify(home && search && find(shell, "tv-nav-Library") && find(shell, "tv-nav-Together"))
        compare(home.label, "Home")
        compare(textOf(home).color, Qt.color("white"), "the current section")
        compare(textOf(search).color, Qt.color("#B8AFAA"))
        shell.path = "/tv/title/12"
        compare(textOf(find(shell, "tv-nav-Home")).color, Qt.color("#B8AFAA"),
                "a title page has no current section")
        shell.path = "/tv/search"
        compare(textOf(find(shell, "tv-nav-Search")).color, Qt.color("white"))
        compare(textOf(find(shell, "tv-nav-Home")).color, Qt.color("#B8AFAA"))

        verify(!find(shell, "tv-nav-invites").visible, "no invitations, no bell")
        verify(!find(shell, "tv-watching").visible, "nobody on the couch")
        compare(find(shell, "tv-nav-profile").label, "Profile and settings")
        verify(focusedName().indexOf("tv-nav-") !== 0, "no bar control takes focus by itself")
    }

    function test_upAndDownBetweenBarAndPage() {
        var shell = createTemporaryObject(shellComponent, test)
        shell.second.forceActiveFocus()
        verify(TvFocus.act(shell, "up"))
        compare(focusedName().indexOf("tv-nav-"), 0, "Up from the page's top reaches the bar")
        verify(TvFocus.act(shell, "right"))
        var inBar = focusedName()
        verify(TvFocus.act(shell, "down"))
        compare(focusedName(), "page-second", "back to the page's last control")
        verify(TvFocus.act(shell, "up"))
        compare(focusedName(), inBar, "back to the bar's last control")
    }
}
