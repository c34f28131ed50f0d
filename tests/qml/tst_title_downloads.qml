import QtQuick
import QtTest
import Ombla
import OmblaTest

// A film downloaded from its title page with the real download engine and
// the test server: the status with its ring, then Play, then "Resume from"
// once a position is saved; and "Play now" while the file is partly on disk,
// decided from what the engine has of it.
Item {
    id: page
    width: 1440
    height: 900
    property var router: fakeRouter
    property Item popoverLayer: overlay

    QtObject {
        id: fakeRouter
        property var pushed: []
        function push(l) { pushed = pushed.concat([l]) }
        function go(l) {}
        function canPop() { return false }
        function pop() {}
    }
    Item { id: stage; anchors.fill: parent }
    Item { id: overlay; anchors.fill: parent; z: 10 }

    Component {
        id: titleComponent
        TitleScreen { anchors.fill: parent; router: fakeRouter }
    }

    TestCase {
        name: "TitleDownloads"
        when: windowShown

        readonly property int mib: 1024 * 1024

        function init() {
            ServerScreenHooks.startWithDownloads()
            fakeRouter.pushed = []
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
        function openFilm() {
            var s = createTemporaryObject(titleComponent, stage, {route: {args: {id: 1}}})
            tryVerify(function() { var b = find(s, "download-11"); return b !== null && b.visible }, 15000)
            return s
        }

        function test_aFilmDownloadedFromItsPage() {
            // Slow enough that the ring shows between the first and last byte.
            ServerScreenHooks.control("next", JSON.stringify({path: "/files/11", method: "GET", rate_bps: 262144}))
            var s = openFilm()
            mouseClick(find(s, "download-11"))
            var status = find(s, "status-11")
            tryVerify(function() { return status.visible && /^Downloading [1-9][0-9]?%$/.test(status.label) }, 15000,
                      "the status between the first and the last byte")
            var ring = find(status, "status-ring")
            verify(ring !== null && ring.value > 0 && ring.value < 1, "the ring shows the progress")
            compare(find(s, "control-11").tooltip, "Pause download")
            verify(!find(s, "download-11").visible)
            tryVerify(function() { return find(s, "downloadNote").visible }, 15000, "speed and time left")
            verify(/ · /.test(find(s, "downloadNote").text))

            var play = find(s, "play-11")
            tryVerify(function() { return play.visible }, 30000)
            compare(play.label, "Play")
            verify(!status.visible)
            verify(!find(s, "start-over-11").visible)

            ServerScreenHooks.savePosition(11, 1500, 5400)
            tryCompare(play, "label", "Resume from 25:00")
            var startOver = find(s, "start-over-11")
            verify(startOver.visible)
            compare(startOver.tooltip, "Start over")
            mouseClick(startOver)
            mouseClick(play)
            compare(fakeRouter.pushed, ["/play/11?start=0", "/play/11"])
        }

        // A 40 MiB file in three chunks, one of them held at the server, so
        // the job stays partly on disk until the test lets it finish.
        function test_playNowFromWhatIsOnDisk_data() {
            return [
                {tag: "the start and the tail on disk", held: 16, contiguous: 16, tail: true,
                 playNow: true, done: "Play"},
                {tag: "watched to 25 min: its five minutes are on disk", held: 16, contiguous: 16, tail: true,
                 watched: 1500, playNow: true, done: "Resume from 25:00"},
                {tag: "watched to 66 min: past what is on disk", held: 16, contiguous: 16, tail: true,
                 watched: 4000, playNow: false, done: "Resume from 1:06:40"},
                {tag: "the tail missing", held: 32, contiguous: 32, tail: false,
                 playNow: false, done: "Play"},
            ]
        }
        function test_playNowFromWhatIsOnDisk(data) {
            ServerScreenHooks.control("media", JSON.stringify({id: 11, size: 40 * mib}))
            ServerScreenHooks.control("next", JSON.stringify({path: "/files/11", method: "GET",
                                                              range_start: data.held * mib, gate: "chunk"}))
            if (data.watched)
                ServerScreenHooks.savePosition(11, data.watched, 5400)
            var s = openFilm()
            var playNow = find(s, "play-now-11")
            mouseClick(find(s, "download-11"))
            tryVerify(function() {
                var d = ServerScreenHooks.onDisk(11)
                return d.contiguous === data.contiguous * mib && d.tail === data.tail
            }, 30000, "the chunks around the held one are on disk")
            // The views are given the list again after the engine got there.
            var seen = ServerScreenHooks.downloadsRevision()
            tryVerify(function() { return ServerScreenHooks.downloadsRevision() > seen }, 15000)
            compare(ServerScreenHooks.jobStatus(11), "downloading")
            compare(playNow.visible, data.playNow)
            if (data.playNow) {
                mouseClick(playNow)
                compare(fakeRouter.pushed, ["/play/11"])
            }

            ServerScreenHooks.openGate("chunk")
            var play = find(s, "play-11")
            tryVerify(function() { return play.visible }, 30000)
            compare(play.label, data.done)
            verify(!playNow.visible)
        }
    }
}
