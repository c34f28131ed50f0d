import QtQuick
import QtTest
import Ombla
import OmblaTest

// The popover's download against the test server with the real download
// engine: a film goes from Download to the ring to Play while the popover
// stays open, and the titles it cannot download say why, or nothing.
Item {
    id: page
    width: 1280
    height: 800
    property var router: fakeRouter
    property Item snackHost: snack
    property Item popoverLayer: overlay

    QtObject {
        id: fakeRouter
        property var pushed: []
        function push(l) { pushed = pushed.concat([l]) }
        function go(l) {}
    }
    Item { id: stage; anchors.fill: parent }
    Item { id: overlay; anchors.fill: parent; z: 10 }
    SnackHost { id: snack }

    Component {
        id: hoverComponent
        HoverTitleCard {}
    }

    TestCase {
        name: "CardDownloads"
        when: windowShown

        function init() {
            ServerScreenHooks.startWithDownloads()
            fakeRouter.pushed = []
            snack.visible = false
            snack.text = ""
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
        function popoverOf(card) {
            var c = createTemporaryObject(hoverComponent, stage, {x: 400, y: 300, width: 288.4, titleCard: card})
            c.show()
            var pop = find(overlay, "hoverPopover")
            verify(pop !== null)
            return pop
        }
        function cardOf(id, kind, name) {
            return CardTestHooks.card(JSON.stringify({id: id, kind: kind, name: name}))
        }

        function test_aFilmGoesFromDownloadToTheRingToPlay() {
            // Slow enough that the ring shows between the first and last byte.
            ServerScreenHooks.control("next", JSON.stringify({path: "/files/11", method: "GET", rate_bps: 262144}))
            var pop = popoverOf(cardOf(1, "movie", "Alpha Film"))
            var download = find(pop, "popover-download-1")
            verify(download.visible && download.filled)
            compare(download.tooltip, "Download")
            mouseClick(download)
            tryVerify(function() { return snack.visible }, 15000)
            compare(snack.text, "Downloading Alpha Film")
            var ring = find(pop, "popover-downloading-1")
            tryVerify(function() { return ring.visible && /^Downloading [1-9][0-9]?%$/.test(ring.tooltip) }, 15000,
                      "the ring with a percent between the first and the last byte")
            verify(!download.visible)
            var play = find(pop, "popover-play-1")
            tryVerify(function() { return play.visible }, 30000)
            verify(!ring.visible)
            verify(find(pop, "popoverDownloaded").visible)
            compare(ServerScreenHooks.jobStatus(11), "completed")
            mouseClick(play)
            compare(fakeRouter.pushed, ["/play/11"])
        }

        function test_whatTheDownloadButtonDoesInstead_data() {
            return [
                {tag: "a show opens its page", id: 3, kind: "show", name: "Gamma Show",
                 tooltip: "Choose episodes", pushed: ["/title/3"], text: "", file: 31},
                {tag: "a film without files, online", id: 100000, kind: "movie", generated: true,
                 loaded: true, text: ""},
                {tag: "a film without files, offline", id: 100000, kind: "movie", generated: true,
                 loaded: true, offline: true, text: "You're offline. Connect to the internet to download this."},
                {tag: "a title page that fails", id: 1, kind: "movie", name: "Alpha Film", failing: true,
                 text: "Couldn't start the download. Are you online?", wait: true, file: 11},
                {tag: "a film queued offline", id: 1, kind: "movie", name: "Alpha Film", loaded: true,
                 offline: true, text: "Alpha Film will start downloading when you're back online.",
                 file: 11, queued: true},
            ]
        }
        function test_whatTheDownloadButtonDoesInstead(data) {
            if (data.generated)
                ServerScreenHooks.control("catalog", JSON.stringify({count: 1, replace: false}))
            var name = data.name
            if (data.loaded)
                name = ServerScreenHooks.loadTitle(data.id)
            if (data.failing)
                ServerScreenHooks.control("next", JSON.stringify({path: "/api/titles/1", status: 500,
                                                                  body: {error: "boom"}}))
            if (data.offline) {
                ServerScreenHooks.stopServer()
                ServerScreenHooks.setOnline(false)
            }
            var pop = popoverOf(cardOf(data.id, data.kind, name))
            var download = find(pop, "popover-download-" + data.id)
            compare(download.tooltip, data.tooltip || "Download")
            mouseClick(download)
            if (data.wait)
                tryVerify(function() { return snack.visible }, 15000)
            wait(0)
            compare(snack.visible ? snack.text : "", data.text)
            compare(fakeRouter.pushed, data.pushed || [])
            if (data.file)
                compare(ServerScreenHooks.jobStatus(data.file) !== "none", !!data.queued)
            if (data.queued)
                verify(find(pop, "popover-downloading-" + data.id).visible,
                       "the waiting job shows its ring")
        }
    }
}
