import QtQuick
import QtTest
import Ombla
import OmblaTest

TestCase {
    id: tc
    name: "PhoneShell"
    width: 600
    height: 900
    visible: true
    when: windowShown

    QtObject {
        id: fakeRouter
        property var went: []
        property var pushed: []
        function go(location) { went = went.concat([location]) }
        function push(location) { pushed = pushed.concat([location]) }
        function canPop() { return false }
    }

    // A page that scrolls, as the shell's pages do.
    Component {
        id: shellComponent
        AppShell {
            id: framed
            router: fakeRouter
            pageFlickable: scroller
            Flickable {
                id: scroller
                objectName: "test-scroller"
                anchors.fill: parent
                contentHeight: 3000
                Rectangle { width: 10; height: 3000; color: "black" }
            }
        }
    }
    Component {
        id: meComponent
        MeScreen { router: fakeRouter }
    }

    function cleanup() {
        PhoneTestHooks.stop()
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
    function phoneOf(shell) {
        return findByName(shell, "phone-tabs") ? findByName(shell, "phone-tabs").parent : null
    }
    function tabLabels(shell) {
        var tabs = findByName(shell, "phone-tabs")
        return tabs.tabs.map(function(t) { return t.label })
    }

    function test_frameSwapsAndKeepsTheRoute_data() {
        return [
            { tag: "390", width: 390, phone: true },
            { tag: "599", width: 599, phone: true },
            { tag: "600", width: 600, phone: false },
        ]
    }
    function test_frameSwapsAndKeepsTheRoute(data) {
        PhoneTestHooks.start({ remote: false })
        var shell = createTemporaryObject(shellComponent, tc, { width: 1440, height: 900, path: "/shows" })
        verify(!shell.phone)
        shell.width = data.width
        compare(shell.phone, data.phone)
        compare(findByName(shell, "phone-tabs") !== null, data.phone)
        compare(shell.topNav.visible, !data.phone)
        compare(shell.path, "/shows")
        // The same page object stays, moved between the frames.
        var page = findByName(shell, "test-scroller")
        verify(page !== null && page.visible)
        shell.width = 1440
        compare(findByName(shell, "test-scroller"), page)
        verify(shell.topNav.visible)
    }

    function test_tabsAndTheirLocations_data() {
        return [
            { tag: "no remote, /pad", remote: false, path: "/pad", tabs: ["Home", "Search", "Downloads", "You"], chosen: "Home" },
            { tag: "remote, /pad", remote: true, path: "/pad", tabs: ["Home", "Search", "Downloads", "Remote", "You"], chosen: "Remote" },
            { tag: "diagnostics", remote: false, path: "/settings/diagnostics", chosen: "You" },
            { tag: "title", remote: true, path: "/title/3", chosen: "Home" },
            { tag: "together", remote: false, path: "/together", chosen: "Home" },
            { tag: "search", remote: false, path: "/search", chosen: "Search" },
        ]
    }
    function test_tabsAndTheirLocations(data) {
        PhoneTestHooks.start({ remote: data.remote })
        var shell = createTemporaryObject(shellComponent, tc, { width: 390, height: 844, path: data.path })
        if (data.tabs)
            compare(tabLabels(shell), data.tabs)
        var bar = findByName(shell, "phone-tabs")
        compare(bar.tabs[bar.selected].label, data.chosen)
        verify(findByName(shell, "tab-" + data.chosen.toLowerCase()).chosenTab)
        // No floating bar over the remote.
        compare(findByName(shell, "now-watching-bar").visible, data.path.indexOf("/pad") !== 0)
    }

    function test_tabReplacesTheLocation() {
        PhoneTestHooks.start({ remote: true })
        fakeRouter.went = []
        fakeRouter.pushed = []
        var shell = createTemporaryObject(shellComponent, tc, { width: 390, height: 844, path: "/" })
        waitForRendering(shell)
        mouseClick(findByName(shell, "tab-remote"))
        compare(fakeRouter.went, ["/pad"])
        mouseClick(findByName(shell, "phone-together"))
        compare(fakeRouter.pushed, ["/together"])
        mouseClick(findByName(shell, "phone-account"))
        compare(fakeRouter.went, ["/pad", "/me"])
    }

    function test_badges_data() {
        return [
            { tag: "none", downloads: 0, social: true, requests: 0, dl: false, you: false },
            { tag: "three downloads", downloads: 3, social: false, requests: 4, dl: "3", you: false },
            { tag: "requests with social", downloads: 0, social: true, requests: 2, dl: false, you: "2" },
        ]
    }
    function test_badges(data) {
        PhoneTestHooks.start({ remote: false, downloads: data.downloads, social: data.social, requests: data.requests })
        var shell = createTemporaryObject(shellComponent, tc, { width: 390, height: 844, path: "/" })
        var dl = findByName(findByName(shell, "tab-downloads"), "badge")
        var you = findByName(findByName(shell, "tab-you"), "badge")
        tryCompare(dl, "visible", data.dl !== false)
        tryCompare(you, "visible", data.you !== false)
        if (data.dl !== false)
            compare(String(dl.count), data.dl)
        if (data.you !== false)
            compare(String(you.count), data.you)
        compare(findByName(findByName(shell, "tab-home"), "badge").visible, false)
    }

    function test_scrollMakesTheBarSolidUntilTheNextTab() {
        PhoneTestHooks.start({ remote: false })
        var shell = createTemporaryObject(shellComponent, tc, { width: 390, height: 844, path: "/" })
        var bar = findByName(shell, "phone-top-bar")
        var scroller = findByName(shell, "test-scroller")
        verify(!bar.scrolled)
        scroller.contentY = 8
        verify(!bar.scrolled)
        scroller.contentY = 9
        verify(bar.scrolled)
        shell.path = "/search"
        verify(!bar.scrolled, "a new location clears it before any scrolling")
    }

    function test_accountButtonNamesTheUser_data() {
        return [
            { tag: "signed out", signedIn: false, name: "You" },
            { tag: "signed in", signedIn: true, name: "Olive" },
        ]
    }
    function test_accountButtonNamesTheUser(data) {
        PhoneTestHooks.start({ signedIn: data.signedIn })
        var shell = createTemporaryObject(shellComponent, tc, { width: 390, height: 844, path: "/" })
        tryCompare(findByName(shell, "phone-account-avatar"), "name", data.name)
    }

    function meRows(me) {
        var rows = []
        function walk(item) {
            if (item.objectName.indexOf("profile-me-") === 0 && item.visible)
                rows.push(item.title)
            for (var i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(me)
        return rows
    }

    function test_meRows_data() {
        return [
            { tag: "member without the remote", role: "member", remote: false,
              rows: ["Watch Together", "Coming Up and movie nights", "My List", "TV Shows", "Movies",
                     "Requests", "Settings", "Sign out of Ombla"] },
            { tag: "owner with the remote", role: "owner", remote: true,
              rows: ["Watch Together", "Coming Up and movie nights", "Remote", "My List", "TV Shows",
                     "Movies", "Requests", "Admin", "Settings", "Sign out of Ombla"] },
        ]
    }
    function test_meRows(data) {
        PhoneTestHooks.start({ role: data.role, remote: data.remote })
        var me = createTemporaryObject(meComponent, tc, { width: 390, height: 844 })
        tryCompare(me, "admin", data.role === "owner")
        tryVerify(function() { return meRows(me).length === data.rows.length }, 2000, JSON.stringify(meRows(me)))
        compare(meRows(me), data.rows)
    }

    function test_meRowsOpenOnTopOrReplace() {
        PhoneTestHooks.start({ role: "owner", remote: true })
        fakeRouter.went = []
        fakeRouter.pushed = []
        var me = createTemporaryObject(meComponent, tc, { width: 390, height: 844 })
        tryVerify(function() { return findByName(me, "profile-me-Admin") !== null })
        waitForRendering(me)
        mouseClick(findByName(me, "profile-me-Watch Together"))
        mouseClick(findByName(me, "profile-me-Admin"))
        mouseClick(findByName(me, "profile-me-My List"))
        compare(fakeRouter.pushed, ["/together", "/admin"])
        compare(fakeRouter.went, ["/list"])
    }
}
