import QtQuick
import QtTest
import Ombla
import OmblaTest

// The home page against the test server: the skeleton on the first load,
// the saved page or the offline state with the server gone, "Try again",
// pull to refresh and going back online keeping what is shown until the
// answer comes; a card's popover rises in the screen's own overlay.
Item {
    id: page
    width: 1440
    height: 900
    property var router: fakeRouter

    QtObject {
        id: fakeRouter
        function push(l) {}
        function go(l) {}
    }
    Item { id: stage; anchors.fill: parent }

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
        function findPrefix(item, prefix) {
            if (!item)
                return null
            if (item.objectName.indexOf(prefix) === 0)
                return item
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) {
                var f = findPrefix(kids[i], prefix)
                if (f)
                    return f
            }
            return null
        }
        // Scrolls the card into view, rests the pointer on it and answers
        // its popover once it shows in the screen's overlay.
        function hoverOver(s, card) {
            s.pageFlickable.contentY = card.mapToItem(s.pageFlickable.contentItem, 0, 0).y - 200
            // Rows below are made as they come into view; the pointer goes
            // to the card once the page has settled.
            var last = -1
            tryVerify(function() {
                var y = card.mapToItem(null, 0, 0).y
                var settled = Math.abs(y - last) < 0.5
                last = y
                return settled
            }, 5000)
            mouseMove(card, card.width / 2, card.height / 2)
            var layer = find(s, "home-popovers")
            tryVerify(function() { var p = find(layer, "hoverPopover"); return p !== null && p.visible }, 15000,
                      "the popover in the screen's overlay")
            return find(layer, "hoverPopover")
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

        function test_aRestingPointerLiftsTheCardsPopover() {
            var s = open()
            tryCompare(s, "shown", "body", 15000)
            var card = null
            tryVerify(function() { card = findPrefix(s, "hover-card-"); return card !== null && card.width > 0 }, 15000)
            var pop = hoverOver(s, card)
            verify(pop.width > card.width, "larger than its card")
        }

        function test_anOpenPopoverStaysWhileTheDownloadedRowArrives() {
            ServerScreenHooks.startWithDownloads()
            var s = open()
            tryCompare(s, "shown", "body", 15000)
            var card = null
            tryVerify(function() {
                card = find(find(s, "home-row-our-list"), "hover-card-3")
                return card !== null && card.width > 0
            }, 15000)
            var pop = hoverOver(s, card)
            ServerScreenHooks.downloadFilm(1)
            tryVerify(function() { var r = find(s, "home-row-downloaded"); return r !== null && r.visible }, 30000)
            verify(pop.visible, "the popover over the list's card is still open")
            compare(find(find(s, "home-popovers"), "hoverPopover"), pop)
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
