import QtQuick
import QtTest
import Ombla
import OmblaTest

// My Downloads on the real download engine, fetching from the test server:
// reordering by drag, the tile controls and their confirmations, the
// sign-in tile, a waiting tile, the header's buttons and the groups of
// finished downloads.
Item {
    id: page
    width: 1440
    height: 900
    property var router: fakeRouter

    QtObject {
        id: fakeRouter
        property var pushed: []
        property var went: []
        function push(l) { pushed = pushed.concat([l]) }
        function go(l) { went = went.concat([l]) }
    }
    Component {
        id: screenComponent
        DownloadsScreen { width: page.width; height: page.height; router: fakeRouter }
    }

    // The default world's files.
    readonly property var alpha: ({id: 11, title: 1, titleName: "Alpha Film", name: "alpha.mkv", size: 1048699})
    readonly property var beta: ({id: 12, title: 2, titleName: "Beta Film", name: "beta.mkv", size: 300000, quality: "720p"})
    readonly property var sample: ({id: 13, title: 2, titleName: "Beta Film", name: "sample.txt"})
    readonly property var ep1: ({id: 31, title: 3, titleName: "Gamma Show", kind: "show", season: 1, episode: 1})
    readonly property string slow: '{"path": "/files/", "match": "prefix", "sticky": true, "rate_bps": 20000}'

    TestCase {
        id: test
        name: "DownloadsScreen"
        when: windowShown

        function init() { DownloadsTestHooks.start(1) }
        function cleanup() { DownloadsTestHooks.stop() }

        function open() {
            var screen = createTemporaryObject(screenComponent, page)
            // Clicks land where the laid-out page puts the controls.
            waitForRendering(screen)
            return screen
        }
        function find(item, name) {
            var found = findChild(item, name)
            verify(found !== null, "no " + name)
            return found
        }
        function tile(screen, id) { return find(screen, "queue-tile-" + id) }
        function shows(screen, name) {
            var item = findChild(screen, name)
            return item !== null && item.visible
        }

        function test_dragReordersTheEngineAndItsFile() {
            DownloadsTestHooks.rule(page.slow)
            var first = DownloadsTestHooks.enqueue(page.alpha)
            var second = DownloadsTestHooks.enqueue(page.beta)
            var screen = open()
            tryCompare(find(screen, "queue"), "count", 2)
            verify(shows(screen, "drag-hint"))
            // The tile stays in place while its card is lifted, so the
            // pointer is placed on the tile: over the handle, then one step up.
            var moving = tile(screen, second)
            var step = moving.step
            var y = moving.height / 2
            mousePress(moving, 24, y)
            for (var i = 1; i <= 10; ++i)
                mouseMove(moving, 24, y - i * step / 10)
            mouseRelease(moving, 24, y - step)
            tryVerify(function() { return DownloadsTestHooks.order()[0] === second })
            tryVerify(function() { return DownloadsTestHooks.savedOrder()[0] === second })
            compare(DownloadsTestHooks.savedOrder()[1], first)
            // The queue follows the engine's new order.
            tryCompare(find(screen, "queue").itemAtIndex(0), "objectName", "queue-tile-" + second)
        }

        function test_pauseResumeAndCancelWithItsConfirmation() {
            DownloadsTestHooks.rule(page.slow)
            var job = DownloadsTestHooks.enqueue(page.alpha)
            var screen = open()
            var control = find(tile(screen, job), "main-control")
            tryCompare(control, "tooltip", "Pause")
            mouseClick(control)
            tryCompare(control, "tooltip", "Resume")
            compare(DownloadsTestHooks.status(job), "paused")
            verify(shows(screen, "resume-all"))
            mouseClick(control)
            tryCompare(control, "tooltip", "Pause")
            verify(DownloadsTestHooks.status(job) !== "paused")

            var dialog = find(screen, "confirm-dialog")
            mouseClick(find(tile(screen, job), "cancel-download"))
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Cancel this download?")
            compare(dialog.message, "Alpha Film will be removed, along with what has downloaded so far.")
            mouseClick(find(dialog.contentItem, "confirm-cancel"))
            tryCompare(dialog, "visible", false)
            verify(DownloadsTestHooks.status(job) !== "gone", "declining keeps the job")
            mouseClick(find(tile(screen, job), "cancel-download"))
            tryCompare(dialog, "opened", true)
            mouseClick(find(dialog.contentItem, "confirm-ok"))
            tryVerify(function() { return DownloadsTestHooks.status(job) === "gone" }, 10000)
            tryVerify(function() { return shows(screen, "downloads-empty") })
        }

        function test_retryOfAFailedDownload() {
            DownloadsTestHooks.rule('{"path": "/files/12", "status": 404, "times": 1}')
            var job = DownloadsTestHooks.enqueue(page.beta)
            var screen = open()
            var control = find(tile(screen, job), "main-control")
            tryCompare(control, "tooltip", "Retry", 10000)
            verify(!shows(screen, "pause-all") && !shows(screen, "resume-all"),
                   "only failed jobs: neither header button")
            verify(Qt.colorEqual(find(tile(screen, job), "status-text").color, "#ff8a80"))
            mouseClick(control)
            tryVerify(function() { return DownloadsTestHooks.status(job) === "completed" }, 10000)
        }

        function test_signInTileResumesAfterTheNextSignIn() {
            DownloadsTestHooks.rule('{"path": "/files/11", "status": 401, "sticky": true}')
            var job = DownloadsTestHooks.enqueue(page.alpha)
            var screen = open()
            var signIn = find(tile(screen, job), "sign-in")
            tryCompare(signIn, "visible", true, 10000)
            verify(!find(tile(screen, job), "main-control").visible)
            verify(Qt.colorEqual(find(tile(screen, job), "status-text").color, "#ff8a80"))
            verify(Qt.colorEqual(find(tile(screen, job), "last-error").color, "#ff8a80"))
            mouseClick(signIn)
            tryVerify(function() { return !DownloadsTestHooks.signedIn() })
            DownloadsTestHooks.clearRules()
            DownloadsTestHooks.signInAgain()
            tryVerify(function() { return DownloadsTestHooks.status(job) !== "paused" }, 10000)
        }

        function test_waitingTileShowsTheIconAndAMutedError() {
            DownloadsTestHooks.rule('{"path": "/files/12", "status": 503, "sticky": true}')
            var job = DownloadsTestHooks.enqueue(page.beta)
            var screen = open()
            var icon = find(tile(screen, job), "waiting-icon")
            tryCompare(icon, "visible", true, 10000)
            var error = find(tile(screen, job), "last-error")
            tryCompare(error, "visible", true)
            verify(Qt.colorEqual(error.color, "#9e9e9e"))
            verify(shows(screen, "pause-all"))
        }

        function test_headerButtons_data() {
            return [
                {tag: "running and paused", rule: page.slow, pauseSecond: true,
                 settled: "downloading", pauseAll: true, resumeAll: true},
                {tag: "only failed", rule: '{"path": "/files/", "match": "prefix", "status": 404, "sticky": true}',
                 settled: "failed", pauseAll: false, resumeAll: false},
                {tag: "only completed", rule: "", settled: "completed", pauseAll: false, resumeAll: false},
            ]
        }
        function test_headerButtons(data) {
            DownloadsTestHooks.stop()
            DownloadsTestHooks.start(2)
            if (data.rule !== "")
                DownloadsTestHooks.rule(data.rule)
            var a = DownloadsTestHooks.enqueue(page.alpha)
            var b = DownloadsTestHooks.enqueue(page.beta)
            if (data.pauseSecond)
                DownloadsTestHooks.pause(b)
            tryVerify(function() { return DownloadsTestHooks.status(a) === data.settled }, 10000)
            if (!data.pauseSecond)
                tryVerify(function() { return DownloadsTestHooks.status(b) === data.settled }, 10000)
            var screen = open()
            tryCompare(find(screen, "pause-all"), "visible", data.pauseAll)
            compare(find(screen, "resume-all").visible, data.resumeAll)
            compare(shows(screen, "section-downloading"), data.settled !== "completed")
            compare(shows(screen, "section-downloaded"), data.settled === "completed")
        }

        function test_groupsOfFinishedDownloads() {
            var screen = open()
            var jobs = [page.ep1, page.beta, page.sample].map(function(f) { return DownloadsTestHooks.enqueue(f) })
            tryVerify(function() { return jobs.every(function(j) { return DownloadsTestHooks.status(j) === "completed" }) }, 10000)
            var show = find(screen, "completed-group-3")
            tryVerify(function() { return find(show, "group-info").text.indexOf("1 episode · ") === 0 })
            // Two versions of one film: one group, the first job's quality,
            // both sizes, and Play for the first job only. The groups are
            // made anew whenever a finished job changes (its artwork comes
            // in after it completes), so each step looks its group up again.
            function film() { return find(screen, "completed-group-2") }
            tryVerify(function() { return find(film(), "group-info").text.indexOf("720p · ") === 0 })
            verify(findChild(film(), "play-" + jobs[1]) !== null)
            verify(findChild(film(), "play-" + jobs[2]) === null)
            waitForRendering(screen)
            mouseClick(find(film(), "play-" + jobs[1]))
            compare(fakeRouter.pushed[fakeRouter.pushed.length - 1], "/play/12")

            // Deleting that job, once confirmed, brings the other file forward.
            var dialog = find(screen, "confirm-dialog")
            waitForRendering(screen)
            mouseClick(find(film(), "delete-" + jobs[1]))
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Delete this download?")
            mouseClick(find(dialog.contentItem, "confirm-ok"))
            tryVerify(function() { return DownloadsTestHooks.status(jobs[1]) === "gone" }, 10000)
            // The groups are made anew from the new list.
            tryVerify(function() {
                var group = findChild(screen, "completed-group-2")
                return group !== null && findChild(group, "play-" + jobs[2]) !== null
            })
            // A file without a quality label: only its size.
            compare(find(film(), "group-info").text.indexOf(" · "), -1)

            waitForRendering(screen)
            mouseClick(find(find(screen, "completed-group-3"), "group-header"))
            compare(fakeRouter.pushed[fakeRouter.pushed.length - 1], "/title/3")
        }
    }
}
