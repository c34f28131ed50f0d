import QtQuick
import QtTest
import Ombla
import OmblaTest

// The title page against the test server: a series opens on its next
// episode, its rows show what their files call for, the error view's "Try again" keeps it until the answer, a title
// opened again shows at once without asking the server, and a downloaded
// title shows from its download when the server has it no more or cannot
// be reached. Opened as the navigator opens it, the page asks for its own
// title only.
Item {
    id: page
    width: 1440
    height: 900
    property var router: fakeRouter
    property Item popoverLayer: overlay

    QtObject {
        id: otherRouter
        function push(l) {}
        function go(l) {}
        function canPop() { return false }
        function pop() {}
    }
    QtObject {
        id: fakeRouter
        property var pushed: []
        property var went: []
        property bool poppable: false
        property int pops: 0
        function push(l) { pushed = pushed.concat([l]) }
        function go(l) { went = went.concat([l]) }
        function canPop() { return poppable }
        function pop() { ++pops }
    }
    Item { id: stage; anchors.fill: parent }
    Item { id: overlay; anchors.fill: parent; z: 10 }

    Component {
        id: titleComponent
        TitleScreen { anchors.fill: parent; router: fakeRouter }
    }
    // The navigator's page: the screen is built first and handed its route
    // once loaded.
    Component {
        id: hostComponent
        PageHost { anchors.fill: parent; router: fakeRouter }
    }

    TestCase {
        name: "TitleStates"
        when: windowShown

        function init() {
            ServerScreenHooks.start()
            fakeRouter.pushed = []
            fakeRouter.went = []
            fakeRouter.poppable = false
            fakeRouter.pops = 0
        }
        function cleanup() {
            for (var i = stage.children.length - 1; i >= 0; --i)
                stage.children[i].destroy()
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
        function open(id) {
            return createTemporaryObject(titleComponent, stage, {route: {args: {id: id}}})
        }

        function test_aSeriesOpensOnItsNextEpisode() {
            ServerScreenHooks.watch(31, true, 1800)
            ServerScreenHooks.watch(32, false, 300)
            var s = open(3)
            tryVerify(function() { return find(s, "title-next-episode") !== null }, 15000)
            compare(find(s, "title-next-episode").text, "Continue: S01E02 · Second")
        }

        // Each row shows only what its file calls for: the watch bar for a
        // started file, the downloaded line and, under the pointer, the play
        // layer for a downloaded one, no job line without a running job.
        function test_episodeRowsShowWhatTheirFileCallsFor() {
            ServerScreenHooks.watch(31, false, 300)
            ServerScreenHooks.addDownload(3, 32, "episode", "Gamma Show")
            var s = open(3)
            tryVerify(function() { return find(s, "episode-row-302") !== null }, 15000)
            var started = find(s, "episode-row-301"), downloaded = find(s, "episode-row-302")
            tryVerify(function() { return find(started, "episode-watch-bar") !== null }, 15000)
            var cases = [
                {row: started, name: "episode-watch-bar", shown: true},
                {row: started, name: "episode-downloaded-line", shown: false},
                {row: started, name: "episode-job-line", shown: false},
                {row: started, name: "episode-play-layer", shown: false},
                {row: downloaded, name: "episode-watch-bar", shown: false},
                {row: downloaded, name: "episode-downloaded-line", shown: true},
                {row: downloaded, name: "episode-job-line", shown: false},
                {row: downloaded, name: "episode-play-layer", shown: false},
            ]
            for (var i = 0; i < cases.length; ++i) {
                var c = cases[i]
                compare(find(c.row, c.name) !== null, c.shown, c.row.objectName + " " + c.name)
            }
            compare(find(started, "episode-watch-bar").value, 300 / 1800)
            started.hovered = true
            downloaded.hovered = true
            verify(find(downloaded, "episode-play-layer") !== null, "a downloaded row plays on hover")
            compare(find(started, "episode-play-layer"), null, "a row not downloaded has no play layer")
            // A tap beside the buttons plays only a downloaded episode; the
            // rows are first scrolled into the window.
            tryVerify(function() { return s.body.grownUp }, 15000)
            s.body.contentY = started.mapToItem(s.body.contentItem, 0, 0).y - 200
            tryVerify(function() { return downloaded.mapToItem(page, 0, 0).y + downloaded.height < page.height },
                      5000, "both rows in the window")
            mouseClick(started, started.width / 2, started.height / 2)
            compare(fakeRouter.pushed, [])
            mouseClick(downloaded, downloaded.width / 2, downloaded.height / 2)
            compare(fakeRouter.pushed, ["/play/32"])
        }

        // The page opens on the season of next_up, not on the first one
        // numbered above 0: here the episode to continue is the first of
        // season 2.
        function test_aSeriesOpensOnTheSeasonOfItsNextEpisode() {
            var file = function(id) { return {id: id, size: 1000000, duration_s: 1800} }
            ServerScreenHooks.control("next", JSON.stringify({path: "/api/titles/3", sticky: true, patch: {
                seasons: [
                    {id: 31, season_number: 1, episodes: [
                        {id: 301, season_number: 1, episode_number: 1, name: "First", file: file(31)}]},
                    {id: 32, season_number: 2, episodes: [
                        {id: 302, season_number: 2, episode_number: 1, name: "Second", file: file(32)}]}],
                next_up: {media_file_id: 32, position_s: 300,
                          episode: {id: 302, season_number: 2, episode_number: 1, name: "Second"}}}}))
            var s = open(3)
            tryVerify(function() { return find(s, "title-next-episode") !== null }, 15000)
            compare(find(s, "title-next-episode").text, "Continue: S02E01 · Second")
            tryVerify(function() { return find(s, "episode-row-302") !== null }, 15000)
            compare(find(s, "episode-row-301"), null)
            var menu = find(s, "title-season")
            compare(menu.currentValue, 2)
            verify(menu.background.height >= 36, "the menu's box holds its text: " + menu.background.height)
        }

        // Rate glides the page until the rating box's top stands at a fifth
        // of the view (or as far as the page goes).
        function test_rateBringsTheRatingBoxToAFifthOfTheView() {
            var s = open(3)
            tryVerify(function() { var r = find(s, "extra-rate"); return r !== null && r.visible }, 15000)
            var body = s.body
            tryVerify(function() { return body.grownUp }, 15000)
            var box = find(s, "rate-and-reveal")
            var goal = Math.min(box.mapToItem(body.contentItem, 0, 0).y - 0.2 * body.height,
                                body.contentHeight - body.height)
            verify(goal > 100, "the box starts below the first screen's fifth")
            mouseClick(find(s, "extra-rate"))
            verify(body.contentY < goal - 1, "it glides, no jump")
            tryVerify(function() { return Math.abs(body.contentY - goal) < 0.5 }, 5000)
        }

        // Without a download, a title the server no longer has and a failing
        // server both give the error view.
        function test_tryAgainKeepsTheErrorViewUntilTheAnswer_data() {
            return [
                {tag: "gone from the server", status: 404, body: {error: "not_found", message: "gone"}},
                {tag: "a server error", status: 500, body: {error: "boom"}},
            ]
        }
        function test_tryAgainKeepsTheErrorViewUntilTheAnswer(data) {
            ServerScreenHooks.control("next", JSON.stringify({path: "/api/titles/1", status: data.status,
                                                              body: data.body}))
            var s = open(1)
            tryVerify(function() { return find(s, "title-error") !== null }, 15000)
            ServerScreenHooks.control("next", JSON.stringify({path: "/api/titles/1", gate: "title"}))
            var before = ServerScreenHooks.requestCount("/api/titles/1")
            find(s, "title-try-again").action()
            tryVerify(function() { return ServerScreenHooks.requestCount("/api/titles/1") === before + 1 }, 15000)
            verify(find(s, "title-error") !== null, "the error view stays while the answer is held")
            verify(find(s, "title-skeleton") === null)
            ServerScreenHooks.openGate("title")
            tryVerify(function() { return find(s, "title-overview") !== null }, 15000)
        }

        function test_aTitleGoneFromTheServerShowsItsDownloadWithTheNote() {
            ServerScreenHooks.addDownload(1, 991, "movie", "Alpha Film")
            ServerScreenHooks.control("next", JSON.stringify({path: "/api/titles/1", status: 404, sticky: true,
                                                              body: {error: "not_found", message: "gone"}}))
            var s = open(1)
            tryVerify(function() { return find(s, "title-overview") !== null }, 15000)
            verify(find(s, "title-error") === null)
            var note = find(s, "not-on-server-text")
            verify(note !== null, "the note shows")
            verify(note.text.endsWith(". Your download still plays."), note.text)
        }

        function test_theServerStoppedShowsTheDownloadWithoutTheNote() {
            ServerScreenHooks.addDownload(1, 991, "movie", "Alpha Film")
            ServerScreenHooks.stopServer()
            var s = open(1)
            tryVerify(function() { return find(s, "title-overview") !== null }, 15000)
            verify(find(s, "title-error") === null)
            compare(find(s, "not-on-server"), null)
        }

        // Close goes back where the router can, else to the home page.
        function test_closeGoesBackOrHome_data() {
            return [
                {tag: "opened over another page", poppable: true, pops: 1, went: []},
                {tag: "opened first", poppable: false, pops: 0, went: ["/"]},
            ]
        }
        function test_closeGoesBackOrHome(data) {
            fakeRouter.poppable = data.poppable
            var s = open(1)
            var close = null
            tryVerify(function() { close = find(s, "title-close"); return close !== null }, 15000)
            mouseClick(close)
            compare(fakeRouter.pops, data.pops)
            compare(fakeRouter.went, data.went)
        }

        function test_aPageOpenedFromItsRouteAsksForNoOtherTitle() {
            var host = createTemporaryObject(hostComponent, stage,
                                             {entry: {screen: "TitleScreen", location: "/title/1",
                                                      args: {id: 1}}})
            tryVerify(function() { return find(host, "title-overview") !== null }, 15000)
            compare(ServerScreenHooks.requestCount("/api/titles/1"), 1)
            compare(ServerScreenHooks.requestCount("/api/titles/0"), 0)
        }

        // The sections below the first screen come over the frames after
        // it, and none is left out.
        function test_theSectionsBelowTheFirstScreenFollow() {
            var s = open(1)
            tryVerify(function() { return find(s, "title-overview") !== null }, 15000)
            tryVerify(function() { return find(s, "title-cast") !== null }, 15000)
            tryVerify(function() { return find(s, "title-file-info") !== null }, 15000)
        }

        function test_aSecondOpeningShowsAtOnceAndAsksNothing() {
            var first = open(1)
            tryVerify(function() { return find(first, "title-overview") !== null }, 15000)
            first.destroy()
            wait(0)
            var asked = ServerScreenHooks.requestCount("/api/titles/1")
            var again = open(1)
            verify(find(again, "title-skeleton") === null, "no skeleton")
            verify(find(again, "title-overview") !== null)
            wait(0)
            compare(ServerScreenHooks.requestCount("/api/titles/1"), asked)
        }

        // The body of the title closed last comes back as it was built, at
        // the top; another title, another router, or the same title after
        // the registry changed, gets a body of its own.
        function test_theLastClosedTitleKeepsItsBody() {
            var first = open(3)
            tryVerify(function() { return first.body !== null && find(first, "title-episodes") !== null }, 15000)
            var body = first.body
            tryVerify(function() { return body.contentHeight > body.height }, 15000)
            body.contentY = 200
            first.destroy()
            wait(0)
            verify(body.Window.window !== null && !body.enabled,
                   "waits in its window, out of the tab chain")

            var again = open(3)
            verify(again.body === body, "the kept body")
            compare(body.parent.parent, again)
            compare(body.contentY, 0)
            compare(body.width, again.width)
            verify(again.pageFlickable === body)
            verify(find(again, "title-episodes") !== null)
            again.destroy()
            wait(0)

            var routed = createTemporaryObject(titleComponent, stage,
                                               {route: {args: {id: 3}}, router: otherRouter})
            verify(routed.body !== null && routed.body !== body, "another router builds anew")
            routed.destroy()
            wait(0)

            var other = open(1)
            tryVerify(function() { return other.body !== null }, 15000)
            verify(other.body !== body, "another title builds its own")
            other.destroy()
            wait(0)

            var back = open(1)
            verify(back.body !== null)
            var kept = back.body
            back.destroy()
            wait(0)
            ServerScreenHooks.stop()
            ServerScreenHooks.start()
            var fresh = open(1)
            tryVerify(function() { return fresh.body !== null }, 15000)
            verify(fresh.body !== kept, "a new registry builds a new body")
        }
    }
}
