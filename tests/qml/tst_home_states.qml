import QtQuick
import QtTest
import Ombla
import OmblaTest

// The home page against the test server: the skeleton on the first load,
// the saved page or the offline state with the server gone, "Try again",
// pull to refresh and going back online keeping what is shown until the
// answer comes.
Item {
    id: page
    width: 1440
    height: 900
    property var router: fakeRouter
    property Item popoverLayer: overlay

    QtObject {
        id: fakeRouter
        function push(l) {}
        function go(l) {}
    }
    Item { id: stage; anchors.fill: parent }
    Item { id: overlay; anchors.fill: parent; z: 10 }

    Component {
        id: homeComponent
        HomeScreen { anchors.fill: parent; router: fakeRouter }
    }

    TestCase {
        name: "HomeStates"
        when: windowShown

        function init() { ServerScreenHooks.start() }
        function cleanup() {
            for (var i = stage.children.length - 1; i >= 0; --i)
                stage.children[i].destroy()
            wait(0)
            ServerScreenHooks.stop()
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
        function holdHome() {
            ServerScreenHooks.control("next", JSON.stringify({path: "/api/home", gate: "home"}))
        }
        function open() { return createTemporaryObject(homeComponent, stage) }

        function test_theSkeletonOnTheFirstLoad() {
            holdHome()
            var s = open()
            compare(s.shown, "skeleton")
            verify(find(s, "HomeSkeleton").visible)
            ServerScreenHooks.openGate("home")
            tryCompare(s, "shown", "body", 15000)
            verify(find(s, "home-body").visible)
            verify(!find(s, "HomeSkeleton").visible)
        }

        function test_offlineThenTryAgainKeepsItUntilTheAnswer() {
            ServerScreenHooks.stopServer()
            var s = open()
            tryCompare(s, "shown", "offline", 15000)
            verify(find(s, "home-offline").visible)
            ServerScreenHooks.startServer()
            holdHome()
            find(s, "home-try-again").action()
            tryVerify(function() { return ServerScreenHooks.requestCount("/api/home") === 1 }, 15000)
            compare(s.shown, "offline", "no skeleton while the answer is held")
            ServerScreenHooks.openGate("home")
            tryCompare(s, "shown", "body", 15000)
        }

        function test_goingBackOnlineReloads() {
            ServerScreenHooks.startOfflineLibrary()
            var s = open()
            tryCompare(s, "shown", "body", 15000)
            // The library's first sync (5 s after its start) is behind us,
            // so only the way back online asks for the page.
            tryVerify(function() { return ServerScreenHooks.requestCount("/api/titles") > 0 }, 20000)
            ServerScreenHooks.setOnline(false)
            var before = ServerScreenHooks.requestCount("/api/home")
            holdHome()
            ServerScreenHooks.setOnline(true)
            tryVerify(function() { return ServerScreenHooks.requestCount("/api/home") === before + 1 }, 15000)
            compare(s.shown, "body", "the rows stay while the page loads again")
            verify(s.reloading)
            ServerScreenHooks.openGate("home")
            tryCompare(s, "reloading", false, 15000)
            compare(s.shown, "body")
        }

        function test_theSavedPageWithTheServerGone() {
            var s = open()
            tryCompare(s, "shown", "body", 15000)
            s.destroy()
            wait(0)
            ServerScreenHooks.stopServer()
            ServerScreenHooks.restartApp()
            var again = open()
            tryCompare(again, "shown", "body", 15000)
            verify(again.homeData !== null)
        }

        function test_pullToRefreshKeepsTheRows() {
            var s = open()
            tryCompare(s, "shown", "body", 15000)
            var before = ServerScreenHooks.requestCount("/api/home")
            holdHome()
            s.reload()
            tryVerify(function() { return ServerScreenHooks.requestCount("/api/home") === before + 1 }, 15000)
            compare(s.shown, "body", "the rows stay while the page loads again")
            verify(s.reloading)
            ServerScreenHooks.openGate("home")
            tryCompare(s, "reloading", false, 15000)
            compare(s.shown, "body")
        }
    }
}
