import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The TV title page under the TV root in TV mode, against the test server:
// asked to play a file it opens the player once, at once when the file is
// here and by itself once enough of its download is; a paused download is
// resumed and a failed or canceled one queued again; the seasons, the
// episode row and a series without a main file; "More" by the job's
// status; and "Watch together" without a network.
TestCase {
    id: test
    name: "TvTitle"
    when: windowShown
    visible: true
    width: 1920
    height: 1080

    Component {
        id: pageMaker
        TvRoot {
            id: root
            property var args: ({})
            width: 1920
            height: 1080
            TvTitleScreen {
                anchors.fill: parent
                route: ({ args: root.args })
            }
        }
    }

    readonly property var olive: ({ name: "olive", id: 1, token: true })
    // The bound of every wait on a download: the engine writes and syncs
    // its files, which a machine busy with other disk work slows down.
    readonly property int diskBound: 30000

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
        if (item.contentItem && item.contentItem !== item)
            return find(item.contentItem, name)
        return null
    }
    function focusedName() {
        var item = test.Window.window.activeFocusItem
        while (item && item.objectName === "")
            item = item.parent
        return item ? item.objectName : ""
    }
    function buttonText(page, name) {
        var b = find(page, name)
        return b && b.visible ? b.text : ""
    }
    // Picks the entry of the choice dialog that shows this label, answering
    // with the value that entry carries, as a press on it would.
    function pick(label) {
        var d = TvTitleTestHooks.dialog()
        var at = d.entries.indexOf(label)
        verify(at >= 0, label)
        TvTitleTestHooks.answer(d.values[at])
    }
    function cleanup() {
        TvPagesTestHooks.stop()
    }

    // Signed in, in TV mode, file 12 (Beta Film's) answering ranged
    // requests; the series of the cases that need one.
    function start() {
        TvPagesTestHooks.start([olive])
        TvPagesTestHooks.control("POST", "media", { id: 12, weak: false })
        TvPagesTestHooks.control("POST", "admin_titles", { titles: {
            // An overview of three lines: a heading tall enough that its
            // buttons sit low on the page.
            "9": { kind: "show", name: "Delta Show", year: 2021, genres: ["Crime"],
                   overview: "A long night in a small town. ".repeat(12),
                   seasons: [
                       { id: 90, season_number: 0, episodes: [{ id: 76, episode_number: 1, name: "Extra" }] },
                       { id: 91, season_number: 1, episodes: [{ id: 78, episode_number: 1, name: "Start", file: 31 }] },
                       { id: 92, season_number: 2, episodes: [{ id: 77, episode_number: 1, name: "Later" }] },
                       { id: 93, season_number: 3, episodes: [] }
                   ] },
            // The next-up file belongs to no episode the app can see.
            "10": { kind: "show", name: "Lost Show", seasons: [
                       { id: 95, season_number: 1, episodes: [{ id: 96, episode_number: 1, name: "Gone", file: 999 }] }
                   ] }
        } })
        TvTitleTestHooks.track()
    }
    function open(args) {
        var page = createTemporaryObject(pageMaker, test, { args: args })
        verify(page)
        TvPagesTestHooks.enterTv()
        tryVerify(function() { return find(page, "tvRootState").started }, 10000)
        tryVerify(function() { return find(page, "tv-title") !== null }, 10000, "the title shown")
        return page
    }
    function plays() {
        return TvTitleTestHooks.visited.filter(function(l) { return l.indexOf("/play/") === 0 })
    }
    function downloadFully(fileId) {
        TvTitleTestHooks.download(fileId)
        tryVerify(function() { return TvTitleTestHooks.status(fileId) === "completed" }, diskBound)
    }

    function test_a_file_on_this_device_opens_the_player_once() {
        start()
        downloadFully(12)
        var page = open({ id: 2, play: 12 })
        tryCompare(find(page, "tv-title-facts"), "text", "2018  ·  1h 28m  ·  Comedy, Drama  ·  6.1/10")
        tryVerify(function() { return plays().length === 1 }, diskBound)
        compare(plays(), ["/play/12"], "no start mark: the player's own resume rule applies")
        // Redraws after the opening open nothing more.
        TvPagesTestHooks.peer("tok-olive", "PUT", "/api/watch-state/13", { position_s: 5, duration_s: 60 })
        waitForRendering(page)
        waitForRendering(page)
        compare(plays(), ["/play/12"])
        compare(focusedName(), "tv-title-play", "the main button has the focus")
        compare(buttonText(page, "tv-title-stream"), "", "no stream for a file that is here")
    }

    function test_a_file_not_here_is_fetched_and_plays_by_itself() {
        start()
        // Held until the case has seen the first state.
        TvPagesTestHooks.control("POST", "next", {
            path: "/files/12", gate: "g12", stall_after_bytes: 100000, stall_gate: "g12-rest", sticky: true
        })
        var page = open({ id: 2, play: 12 })
        tryVerify(function() { return TvTitleTestHooks.status(12) !== "none" }, diskBound, "queued")
        tryCompare(find(page, "tv-title-play"), "text", "Getting it ready · 0%", diskBound)
        compare(find(page, "tv-title-play").icon, "downloading")
        compare(plays(), [])
        TvPagesTestHooks.control("POST", "gate", { gate: "g12" })
        // A third of the file, held until the case has seen it (a timed pause
        // could pass unseen while a loaded machine syncs the file), then the rest.
        tryCompare(find(page, "tv-title-play"), "text", "Getting it ready · 33%", diskBound)
        compare(plays(), [])
        TvPagesTestHooks.control("POST", "gate", { gate: "g12-rest" })
        tryVerify(function() { return plays().length === 1 }, diskBound)
        compare(plays(), ["/play/12"])
        waitForRendering(page)
        compare(plays(), ["/play/12"])
        verify(find(page, "tv-title-play").text.indexOf("Getting it ready") !== 0, "the wait is over")
    }

    function test_a_stopped_download_is_taken_up_again_data() {
        return [
            { tag: "paused", stop: "pause", same: true },
            { tag: "failed", stop: "fail", same: true },
            { tag: "canceled", stop: "cancel", same: false }
        ]
    }
    function test_a_stopped_download_is_taken_up_again(data) {
        start()
        if (data.stop === "fail") {
            TvPagesTestHooks.control("POST", "next", { path: "/files/12", status: 404, sticky: true })
            TvTitleTestHooks.download(12)
            tryVerify(function() { return TvTitleTestHooks.status(12) === "failed" }, diskBound)
        } else {
            TvPagesTestHooks.control("POST", "next", { path: "/files/12", gate: "held", sticky: true })
            TvTitleTestHooks.download(12)
            if (data.stop === "pause")
                TvTitleTestHooks.pause(12)
            else
                TvTitleTestHooks.cancel(12)
            // A canceled job leaves the list.
            tryVerify(function() {
                return TvTitleTestHooks.status(12) === (data.stop === "pause" ? "paused" : "none")
            }, diskBound)
        }
        var before = TvTitleTestHooks.jobId(12)
        TvPagesTestHooks.control("DELETE", "next", {})
        var page = open({ id: 2, play: 12 })
        tryVerify(function() { return plays().length === 1 }, diskBound)
        compare(plays(), ["/play/12"])
        compare(TvTitleTestHooks.jobId(12) === before, data.same, "resumed, or queued anew")
    }

    function test_seasons_and_the_episode_row() {
        start()
        // The episode's season is shown and nothing plays, and a `play`
        // that is no number is ignored.
        var page = open({ id: 9, episode: 77, play: "abc" })
        tryVerify(function() { return find(page, "tv-season-2") !== null })
        compare(find(page, "tv-season-0").text, "Specials")
        compare(find(page, "tv-season-1").text, "Season 1")
        verify(find(page, "tv-season-2").primary)
        verify(!find(page, "tv-season-1").primary)
        verify(!find(page, "tv-season-3"), "a season without episodes is left out")
        var row = find(page, "tv-episodes-2")
        verify(row)
        compare(row.title, "Season 2")
        tryVerify(function() { return find(page, "tv-episode-77") !== null })
        var card = find(page, "tv-episode-77")
        compare(card.title, "1. Later")
        compare(card.subtitle, "Not in the library yet")
        verify(card.dimmed)
        compare(find(page, "tv-title-play").text, "Play S01E01", "the main file is still the next-up one")
        compare(find(page, "tv-title-facts").text, "2021  ·  4 seasons  ·  Crime")

        // An episode without a file does nothing when selected.
        card.selected()
        waitForRendering(page)
        compare(plays(), [])
        compare(TvTitleTestHooks.jobCount(), 0)

        find(page, "tv-season-1").selected()
        tryVerify(function() { return find(page, "tv-episodes-1") !== null })
        verify(find(page, "tv-season-1").primary)
        tryVerify(function() { return find(page, "tv-episode-78") !== null })
        compare(find(page, "tv-episode-78").subtitle, "")
        verify(!find(page, "tv-episode-78").dimmed)

        // Down on an episode the page scrolls; back on the main button the
        // whole heading shows again, the name with its margin above it.
        var view = find(page, "tv-title")
        var name = find(page, "tv-title-name")
        compare(name.mapToItem(view, 0, 0).y, 60, "the page opens at its start")
        find(page, "tv-episode-78-focus").forceActiveFocus()
        tryVerify(function() { return view.contentY > 0 }, 2000, "the episode row scrolled into view")
        find(page, "tv-title-play").forceActiveFocus()
        tryCompare(view, "contentY", 0, 2000)
        compare(name.mapToItem(view, 0, 0).y, 60)
    }

    function test_a_next_up_file_in_no_episode_leaves_no_buttons() {
        start()
        var page = open({ id: 10 })
        tryVerify(function() { return find(page, "tv-title-none") !== null && find(page, "tv-title-none").visible })
        compare(find(page, "tv-title-none").text, "Not in the library yet.")
        verify(!find(page, "tv-title-buttons").visible)
        verify(!find(page, "tv-season-1"), "one season: no season buttons")
        tryVerify(function() { return find(page, "tv-episodes-1") !== null && find(page, "tv-episode-96") !== null })
        verify(find(page, "tv-episode-96").dimmed)
    }

    function test_more_lists_by_the_job_status_data() {
        return [
            { tag: "half watched, not here", job: "", watched: true,
              entries: ["Start over", "Download", "Add to Our List"] },
            { tag: "completed and half watched", job: "completed", watched: true,
              entries: ["Start over", "Remove download", "Add to Our List"] },
            { tag: "paused", job: "paused", entries: ["Resume download", "Add to Our List"] }
        ]
    }
    function test_more_lists_by_the_job_status(data) {
        start()
        if (data.watched)
            TvPagesTestHooks.peer("tok-olive", "PUT", "/api/watch-state/12", { position_s: 600, duration_s: 5280 })
        if (data.job === "completed")
            downloadFully(12)
        if (data.job === "paused") {
            TvPagesTestHooks.control("POST", "next", { path: "/files/12", gate: "held", sticky: true })
            TvTitleTestHooks.download(12)
            TvTitleTestHooks.pause(12)
            tryVerify(function() { return TvTitleTestHooks.status(12) === "paused" }, diskBound)
        }
        var page = open({ id: 2 })
        if (data.watched)
            tryCompare(find(page, "tv-title-play"), "text", "Resume from 10:00", 10000)
        find(page, "tv-title-more").selected()
        tryVerify(function() { return TvTitleTestHooks.dialog().kind === "choose" })
        compare(TvTitleTestHooks.dialog().title, "Beta Film")
        compare(TvTitleTestHooks.dialog().entries, data.entries)
        if (data.job === "completed") {
            pick("Remove download")
            tryVerify(function() { return TvTitleTestHooks.status(12) === "none" }, diskBound, "removed from this device")
            compare(plays(), [])
        } else if (data.job === "paused") {
            pick("Resume download")
            tryVerify(function() { return TvTitleTestHooks.status(12) !== "paused" }, diskBound)
            compare(plays(), [])
        } else {
            // Start over on a file that is not here: its download starts and
            // the player opens once it can, without the start-over mark.
            pick("Start over")
            tryVerify(function() { return TvTitleTestHooks.status(12) !== "none" }, diskBound)
            tryVerify(function() { return plays().length === 1 }, diskBound)
            compare(plays(), ["/play/12"])
        }
    }

    function test_a_title_that_cannot_load_says_so() {
        start()
        var page = createTemporaryObject(pageMaker, test, { args: { id: 404 } })
        verify(page)
        tryVerify(function() {
            var m = find(page, "tv-title-message")
            return m !== null && m.text === "This title isn't available right now."
        }, 10000)
        verify(!find(page, "tv-title"))
    }

    function test_watch_together_without_a_network_says_so() {
        start()
        var page = open({ id: 2 })
        tryVerify(function() { return find(page, "tv-title-together") !== null })
        find(page, "tv-title-together").selected()
        tryVerify(function() { return TvTitleTestHooks.status(12) !== "none" }, diskBound,
                  "the download is queued first")
        var invite = null
        tryVerify(function() {
            invite = find(page.Overlay.overlay, "audience-invite")
            return invite !== null && invite.visible
        }, 10000, "the audience picker")
        var sam = null
        tryVerify(function() {
            sam = find(page.Overlay.overlay, "audience-person-3")
            return sam !== null && sam.visible
        }, 10000)
        mouseClick(sam)
        TvPagesTestHooks.stopServer()
        mouseClick(invite)
        tryVerify(function() { return TvTitleTestHooks.dialog().kind === "confirm" }, 10000)
        var d = TvTitleTestHooks.dialog()
        compare(d.title, "Watch Together needs an internet connection.")
        compare([d.yes, d.no], ["OK", "Close"])
        TvTitleTestHooks.answer("yes")
        tryVerify(function() { return TvTitleTestHooks.dialog().kind === undefined })
        compare(TvTitleTestHooks.visited.indexOf("/together"), -1)
    }
}
