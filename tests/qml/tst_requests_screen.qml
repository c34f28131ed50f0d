import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The requests screen against the test server: a search of the movie
// database, a request sent from the sheet, and "See My Requests" landing
// on the list with the new request in it; the sheet's refusals as the
// server words them.
Item {
    id: page
    width: 1440
    height: 900

    QtObject {
        id: fakeRouter
        property var went: []
        function push(l) {}
        function go(l) { went = went.concat([l]) }
        function canPop() { return false }
        function pop() {}
    }
    Component {
        id: screenComponent
        RequestsScreen { anchors.fill: parent; router: fakeRouter }
    }

    TestCase {
        name: "RequestsScreen"
        when: windowShown

        function init() {
            fakeRouter.went = []
            ServerScreenHooks.start()
        }
        function cleanup() {
            wait(0)
            ServerScreenHooks.stop()
        }
        function find(item, name) {
            if (!item)
                return null
            if (item.objectName === name && item.visible)
                return item
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) {
                var f = find(kids[i], name)
                if (f)
                    return f
            }
            return null
        }
        function overlay() { return page.Overlay.overlay }
        // An item a positioner has just made sits at the positioner's corner,
        // over its siblings, until the positioner is polished: a click before
        // that lands on another item (a fresh result grid's last card).
        function waitFor(root, name) {
            tryVerify(function() { return find(root, name) !== null }, 10000, "no " + name)
            for (var p = find(root, name).parent; p; p = p.parent)
                waitForItemPolished(p)
            return find(root, name)
        }
        function search(screen, text) {
            var field = waitFor(screen, "requests-search")
            field.forceActiveFocus()
            field.text = text
            field.accepted()
        }

        function test_searchSendAndSeeMyRequests() {
            var screen = createTemporaryObject(screenComponent, page, {route: {args: {}}})
            waitForRendering(screen)
            compare(find(screen, "tab-find") !== null, true)
            search(screen, "dune")
            var card = waitFor(screen, "tmdb-show-701")
            mouseClick(card)
            var sheet = waitFor(overlay(), "request-sheet-header")
            waitFor(overlay(), "season-3").clicked()
            waitFor(overlay(), "season-1").clicked()
            tryCompare(find(overlay(), "send-label"), "text", "Request Seasons 1 & 3")
            mouseClick(find(overlay(), "request-send"))
            var seeMine = waitFor(overlay(), "request-see-mine")
            compare(find(overlay(), "request-success-title").text, "Requested!")
            mouseClick(seeMine)
            tryVerify(function() { return find(overlay(), "request-sheet-header") === null })
            // The list refetched: the new request shows as a tile.
            tryVerify(function() {
                var name = find(screen, "request-name")
                return name !== null && name.text === "Dune Prophecy"
            }, 10000)
            verify(find(screen, "tab-mine") !== null)
            compare(ServerScreenHooks.requestCount("/api/requests") >= 2, true)
        }

        // A poster at a full address comes from that host through the art
        // cache's plain client: the sign-in's token never goes with it.
        function test_aFullAddressPosterGoesWithoutTheToken() {
            ServerScreenHooks.startArtCache()
            var host = ServerScreenHooks.startSecondServer()
            ServerScreenHooks.control("media_requests", JSON.stringify(
                {tmdb: {tmdb_id: 601, kind: "movie", poster_url: host + "/art/titles/1/poster.jpg"}}))
            var screen = createTemporaryObject(screenComponent, page, {route: {args: {}}})
            waitForRendering(screen)
            search(screen, "dune")
            waitFor(screen, "tmdb-movie-601")
            tryVerify(function() {
                return ServerScreenHooks.secondServerAuthorizations("/art/titles/1/poster.jpg").length > 0
            }, 10000, "the poster is fetched from its host")
            var sent = ServerScreenHooks.secondServerAuthorizations("/art/titles/1/poster.jpg")
            for (var i = 0; i < sent.length; ++i)
                compare(sent[i], 0, "no authorization header on request " + i)
        }

        // The server has the title and the user asked for none of it: its
        // page opens instead of the sheet.
        function test_aTitleInTheLibraryOpensItsPage() {
            var screen = createTemporaryObject(screenComponent, page, {route: {args: {}}})
            waitForRendering(screen)
            search(screen, "gamma")
            mouseClick(waitFor(screen, "tmdb-show-702"))
            tryCompare(fakeRouter, "went", ["/title/3"], 10000)
            compare(find(overlay(), "request-sheet-header"), null)
        }

        function test_refusalsShowInTheSheet_data() {
            return [
                {tag: "already asked", setup: "", tmdb: "tmdb-movie-601", twice: true,
                 shown: "request-already"},
                {tag: "off", setup: '{"username": "olive", "requests_enabled": false}',
                 tmdb: "tmdb-movie-601", twice: false, shown: "request-error",
                 text: "Requests are turned off for your account."},
            ]
        }
        function test_refusalsShowInTheSheet(data) {
            if (data.setup !== "")
                ServerScreenHooks.control("media_requests", data.setup)
            var screen = createTemporaryObject(screenComponent, page, {route: {args: {}}})
            waitForRendering(screen)
            search(screen, data.tmdb.indexOf("702") >= 0 ? "gamma" : "dune")
            mouseClick(waitFor(screen, data.tmdb))
            waitFor(overlay(), "request-sheet-header")
            if (data.tmdb.indexOf("movie") >= 0 || data.twice) {
                mouseClick(waitFor(overlay(), "request-send"))
            }
            if (data.twice) {
                mouseClick(waitFor(overlay(), "request-done"))
                tryVerify(function() { return find(overlay(), "request-sheet-header") === null })
                mouseClick(waitFor(screen, data.tmdb))
            }
            var shown = waitFor(overlay(), data.shown)
            if (data.text !== undefined)
                tryCompare(find(shown, "notice-title"), "text", data.text, 10000)
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return find(overlay(), "request-sheet-header") === null })
        }
    }
}
