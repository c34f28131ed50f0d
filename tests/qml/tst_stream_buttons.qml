import QtQuick
import QtTest
import Ombla
import OmblaTest

// The round stream buttons of the card popover and of the episode rows,
// against the test server with the real download engine and stream
// playback, once a quiet connection test on loopback (the home network)
// opened the streaming gate: shown only for files that may stream, gone
// with "Stream when possible" off, a press that reserves the stream and
// opens the player through the start sheet, and a refusal in the server's
// own words.
StreamingPromptHost {
    id: host
    width: 1280
    height: 800

    Item {
        id: page
        anchors.fill: parent
        property var router: fakeRouter
        property Item snackHost: snack
        property Item popoverLayer: overlay

        QtObject {
            id: fakeRouter
            property var pushed: []
            // Typed, as the app's router takes a text.
            function push(l: string) { pushed = pushed.concat([l]) }
            function go(l: string) {}
        }
        Item { id: stage; anchors.fill: parent }
        Item { id: overlay; anchors.fill: parent; z: 10 }
        SnackHost { id: snack }
    }

    Component {
        id: hoverComponent
        HoverTitleCard {}
    }
    Component {
        id: rowComponent
        EpisodeRow { width: 900; height: 120 }
    }

    TestCase {
        name: "StreamButtons"
        when: windowShown

        function init() {
            ServerScreenHooks.startWithStreaming()
            fakeRouter.pushed = []
            snack.visible = false
            snack.text = ""
            verify(ServerScreenHooks.streamHere(), "the test at home opened the gate")
        }
        function cleanup() {
            if (host.openSheet) {
                host.openSheet.close()
                tryVerify(function() { return host.openSheet === null })
            }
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
        function popoverOf(id, kind, name, x) {
            var card = CardTestHooks.card(JSON.stringify({id: id, kind: kind, name: name}))
            var c = createTemporaryObject(hoverComponent, stage, {x: x || 400, y: 300, width: 288.4, titleCard: card})
            c.show()
            var pop = find(overlay, "hoverPopover")
            verify(pop !== null)
            return pop
        }

        // The stream button once shown and placed: the row places a button it
        // has just shown at its next polish, and a click before that lands on
        // the download button where the stream button is going to be.
        function placedStream(pop, id) {
            var stream = null
            tryVerify(function() { stream = find(pop, "popover-stream-11"); return stream !== null && stream.visible },
                      10000, "the title's page arrived and its film may stream")
            var download = find(pop, "popover-download-" + id)
            tryVerify(function() { return stream.x + stream.width + 8 === download.x }, 5000,
                      "the stream button placed before the download")
            waitForRendering(pop)
            return stream
        }

        function test_thePopoverStreamsAFilmAndThenFollowsItsDownload() {
            // Slow enough that the job is still running when the popover is
            // opened again.
            ServerScreenHooks.control("next", JSON.stringify({path: "/files/11", method: "GET",
                                                              rate_bps: 131072, sticky: true}))
            var pop = popoverOf(1, "movie", "Alpha Film")
            var stream = placedStream(pop, 1)
            verify(stream.filled)
            compare(stream.tooltip, "Stream")
            var download = find(pop, "popover-download-1")
            verify(download.visible && !download.filled, "the download beside it, unfilled")
            compare(stream.x + stream.width + 8, download.x)

            mouseClick(stream)
            // At home 10 s ahead are enough: the start sheet opens the player.
            tryCompare(fakeRouter, "pushed", ["/play/11"], 15000)
            compare(ServerScreenHooks.requestCount("/api/streams"), 1)
            compare(ServerScreenHooks.jobStatus(11), "downloading")

            // The job runs on as a download: the ring, and the stream beside it.
            var again = popoverOf(1, "movie", "Alpha Film", 700)
            var ring = find(again, "popover-downloading-1")
            tryVerify(function() { return ring.visible }, 10000)
            var beside = find(again, "popover-stream-11")
            tryVerify(function() { return beside.visible })
            verify(!beside.filled)
            verify(!find(again, "popover-download-1").visible)
        }

        function test_aRefusedStreamShowsTheServersSentence() {
            var sentence = "Two people are already streaming from this server. Try again later."
            ServerScreenHooks.control("next", JSON.stringify({path: "/api/streams", method: "POST", status: 409,
                                                              body: {error: "streams_full", message: sentence}}))
            var pop = popoverOf(1, "movie", "Alpha Film")
            var stream = placedStream(pop, 1)
            mouseClick(stream)
            tryVerify(function() { return snack.visible }, 10000)
            compare(snack.text, sentence)
            compare(fakeRouter.pushed, [])
            verify(host.openSheet === null, "no start sheet")
        }

        function test_episodeRowsOfferAStreamBeforeTheDownload() {
            var detail = ServerScreenHooks.titleDetail(3)
            var episodes = detail.seasons[0].episodes
            var first = createTemporaryObject(rowComponent, stage, {y: 0, detail: detail, episode: episodes[0]})
            var empty = createTemporaryObject(rowComponent, stage, {y: 130, detail: detail, episode: episodes[1]})
            var stream = find(first, "episode-stream-31")
            var control = find(first, "episode-action-301")
            tryVerify(function() { return stream.visible })
            verify(stream.filled)
            compare(stream.tooltip, "Stream")
            compare(control.tooltip, "Download episode")
            compare(stream.x + stream.width + 8, control.x)
            verify(!find(empty, "episode-stream-32").visible, "a file of 0 bytes never streams")

            ServerScreenHooks.setStreamWhenPossible(false)
            tryVerify(function() { return !stream.visible })
            ServerScreenHooks.setStreamWhenPossible(true)
            tryVerify(function() { return stream.visible })

            // Once the episode has a job, the row shows the job instead.
            mouseClick(control)
            tryVerify(function() { return ServerScreenHooks.jobStatus(31) !== "none" }, 10000)
            tryVerify(function() { return !stream.visible })
        }
    }
}
