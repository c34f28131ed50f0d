import QtQuick
import QtTest
import Ombla
import OmblaTest

// The recap story against the test server on the virtual clock: loading
// and failing, the slide clock, keys, taps, holds, the arrows, the year
// picker, the whole-server chip, saving the pictures and closing.
TestCase {
    id: tc
    name: "RecapScreen"
    // A little wider and taller than the screen, so the pointer can leave it.
    width: 1500
    height: 960
    visible: true
    when: windowShown

    QtObject {
        id: fakeRouter
        property bool back: true
        property int popped: 0
        property var went: []
        function canPop() { return back }
        function pop() { popped += 1; return true }
        function go(l) { went = went.concat([l]) }
        function push(l) {}
        function replace(l) {}
    }
    Component {
        id: screenComponent
        RecapScreen {
            width: 1440
            height: 900
            router: fakeRouter
        }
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
    function shown(root, name) {
        var item = find(root, name)
        return item !== null && item.visible
    }
    function open(years, user, caps, routeYear, wallMs, features) {
        RecapTestHooks.start(years, user || "olive", caps || [], wallMs || 0, features || {})
        fakeRouter.back = true
        fakeRouter.popped = 0
        fakeRouter.went = []
        mouseMove(tc, 1480, 940)
        var args = routeYear === undefined ? {} : {year: routeYear}
        return createTemporaryObject(screenComponent, tc, {route: {args: args}})
    }
    // The story shows and its first slide has started.
    function playing(s) {
        tryVerify(function() { return s.storyState.phase === "story" && s.storyState.clock.running },
                  10000, "the story plays")
        return s.storyState
    }
    // Waits until the item rests where the slide's layout puts it: counts
    // that grow move the pieces below them until the entrance has run out.
    function settled(item) {
        var last = null
        tryVerify(function() {
            var p = item.mapToItem(null, 0, 0)
            var still = item.visible && last !== null && p.x === last.x && p.y === last.y
            last = p
            return still
        }, 5000, "the piece comes to rest")
        return item
    }
    function queries() {
        var all = RecapTestHooks.requests("/api/recap")
        var out = []
        for (var i = 0; i < all.length; ++i)
            out.push(all[i].query)
        return out
    }

    function cleanup() {
        RecapTestHooks.stop()
    }

    function test_loadingThenTheStory() {
        var s = open({"2028": "full"}, "olive", [], 2028)
        verify(shown(s, "recap-loading"), "loading first")
        verify(shown(s, "recap-close-waiting"))
        var st = playing(s)
        verify(!shown(s, "recap-loading"))
        verify(!shown(s, "recap-close-waiting"))
        compare(st.shown, 0)
        compare(st.count, 12)
        verify(find(s, "slide-2028-intro"))
        // The ground takes the slide's own two colours.
        var ground = find(s, "recap-bg-2028-intro")
        compare(String(ground.colors[0]), String(st.slides[0].colors[0]))
        compare(String(ground.colors[1]), String(st.slides[0].colors[1]))
        verify(String(ground.colors[0]) !== "#000000")
        compare(find(s, "recap-intro-kicker").text, "OLIVE, ADA & SAM")
        compare(find(s, "recap-title").text, "Our Year")
        verify(!shown(s, "recap-year"), "one year: no picker")
        verify(!shown(s, "recap-whole-server"), "no groups: no chip")
        compare(queries(), ["year=2028"])
        // The entrance runs out in 1800 ms; the slide's own clock goes on.
        RecapTestHooks.advance(1800)
        tryCompare(st.enter, "value", 1)
        tryVerify(function() { return st.clock.value > 0.19 && st.clock.value < 0.21 })
    }

    function test_failedThenTryAgain() {
        var s = open({"2028": "failing"}, "olive", [], 2028)
        tryVerify(function() { return shown(s, "recap-failed") }, 10000)
        verify(shown(s, "recap-close-waiting"))
        RecapTestHooks.setRecaps({"2028": "full"})
        mouseClick(find(s, "recap-try-again"))
        var st = playing(s)
        compare(st.count, 12)
        compare(queries(), ["year=2028", "year=2028"])
    }

    function test_withoutYearsTheCurrentYearIsAskedFor() {
        // 1 June 2031 on the device; the server has no recap at all.
        var s = open({}, "olive", [], undefined, Date.UTC(2031, 5, 1, 12))
        tryVerify(function() { return shown(s, "recap-failed") }, 10000)
        compare(queries(), ["year=2031"])
    }

    function test_theClockMovesOnAndRestsOnTheLastSlide() {
        var s = open({"2028": "full"}, "olive", [], 2028)
        var st = playing(s)
        RecapTestHooks.advance(8999)
        compare(st.shown, 0)
        RecapTestHooks.advance(1)
        compare(st.shown, 1)
        compare(st.clock.value, 0, "the next slide starts from 0")
        verify(find(s, "slide-2028-minutes"))
        st.go(st.count - 1)
        RecapTestHooks.advance(9000)
        compare(st.shown, st.count - 1)
        compare(st.clock.value, 1)
        compare(fakeRouter.popped, 0, "the clock never closes the story")
        keyClick(Qt.Key_Right)
        compare(fakeRouter.popped, 1, "but the user's next step does")
    }

    function test_keys() {
        var s = open({"2028": "full"}, "olive", [], 2028)
        var st = playing(s)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        compare(st.shown, 3)
        keyClick(Qt.Key_Left)
        compare(st.shown, 2)
        // A key held down steps at the keyboard's repeat.
        RecapTestHooks.repeatKey(s, Qt.Key_Right)
        RecapTestHooks.repeatKey(s, Qt.Key_Right)
        compare(st.shown, 4)
        // Left on the first slide starts it again.
        st.go(0)
        RecapTestHooks.advance(3000)
        tryVerify(function() { return st.clock.value > 0.3 })
        keyClick(Qt.Key_Left)
        compare(st.shown, 0)
        compare(st.clock.value, 0)
        keyClick(Qt.Key_A)
        compare(fakeRouter.popped, 0, "other keys pass on")
        keyClick(Qt.Key_Escape)
        compare(fakeRouter.popped, 1)
    }

    function test_tapsAndHolds() {
        var s = open({"2028": "full"}, "olive", [], 2028)
        var st = playing(s)
        mouseClick(s, 1440 * 0.8, 800)
        compare(st.shown, 1)
        mouseClick(s, 1440 * 0.31, 800)
        compare(st.shown, 2)
        mouseClick(s, 1440 * 0.29, 800)
        compare(st.shown, 1)

        // Holding stops the slide clock alone; the entrance plays out.
        mousePress(s, 1000, 800)
        RecapTestHooks.advance(3000)
        tryCompare(st.enter, "value", 1)
        compare(st.clock.value, 0)
        compare(st.clock.held, true)
        RecapTestHooks.advance(20000)
        compare(st.shown, 1, "a held slide stays")
        mouseRelease(s, 1000, 800)
        compare(st.shown, 1, "letting go of a hold is no tap")
        RecapTestHooks.advance(4500)
        tryVerify(function() { return Math.abs(st.clock.value - 0.5) < 0.01 })
    }

    function test_invisibleArrowsStillTakePresses() {
        var s = open({"2028": "full"}, "olive", [], 2028)
        var st = playing(s)
        verify(!shown(s, "recap-back"), "no way back from the first slide")
        st.go(1)
        var back = find(s, "recap-back")
        var next = find(s, "recap-next")
        verify(back.visible && next.visible)
        compare(back.opacity, 0)
        compare(next.opacity, 0)
        mouseClick(next)
        compare(st.shown, 2)
        mouseClick(back)
        compare(st.shown, 1)
        // Over the screen they fade in.
        mouseMove(s, 700, 450)
        tryCompare(next, "opacity", 1)
        st.go(st.count - 1)
        verify(!shown(s, "recap-next"), "no way on from the last slide")
    }

    function test_yearPickerStartsTheYearFromItsFirstSlide() {
        var s = open({"2028": "full", "2027": "solo"}, "olive", [])
        var st = playing(s)
        compare(st.year, 2028, "the newest year without a route year")
        verify(shown(s, "recap-year"))
        var picker = find(s, "recap-year")
        compare(picker.years, [2028, 2027])
        mouseClick(picker)
        // The menu's list lays its entries out on the next frame.
        tryVerify(function() { return picker.menu.opened && picker.menu.itemAt(1).y >= 48 })
        compare(picker.menu.count, 2)
        compare(picker.menu.itemAt(0).font.weight, 800, "the year shown stands out")
        compare(picker.menu.itemAt(1).font.weight, 500)
        st.go(3)
        mouseClick(picker.menu.itemAt(1))
        tryVerify(function() { return !picker.menu.visible })
        compare(st.shown, 0)
        tryVerify(function() { return st.phase === "story" && st.year === 2027 && st.count === 7 }, 10000)
        tryVerify(function() { return st.clock.running && st.clock.value === 0 })
        verify(find(s, "slide-2027-intro"))
        // The same year again starts it over too.
        keyClick(Qt.Key_Right)
        // A year picked starts its clock on a frame to come, which may follow
        // a single step of time: time is given in steps until the slide is a
        // fifth of the way through.
        tryVerify(function() { RecapTestHooks.advance(500); return st.clock.value > 0.2 }, 10000)
        mouseClick(picker)
        // The menu's list lays its entries out on the next frame.
        tryVerify(function() { return picker.menu.opened && picker.menu.itemAt(1).y >= 48 })
        mouseClick(picker.menu.itemAt(0).text === "2027" ? picker.menu.itemAt(0) : picker.menu.itemAt(1))
        compare(st.shown, 0)
        tryVerify(function() { return st.clock.value === 0 })
    }

    function test_wholeServerChipReloadsAtTheSamePosition() {
        var s = open({"2028": "whole_server"}, "olive", ["groups.v1"], 2028)
        var st = playing(s)
        compare(queries(), ["year=2028&scope=me"])
        compare(find(s, "recap-title").text, "Your Year")
        var chip = find(s, "recap-whole-server")
        verify(chip.visible)
        compare(st.count, 12)
        st.go(3)
        RecapTestHooks.advance(2000)
        tryVerify(function() { return st.clock.value > 0.2 })
        mouseClick(chip)
        verify(RecapTestHooks.wholeServer())
        tryVerify(function() { return shown(s, "recap-loading") })
        tryVerify(function() { return st.phase === "story" }, 10000)
        compare(queries(), ["year=2028&scope=me", "year=2028&scope=server"])
        compare(st.count, 9, "the whole server's recap has fewer slides")
        compare(st.shown, 3)
        verify(st.clock.value > 0.2, "no restart")
        compare(find(s, "recap-title").text, "The server's year")
        verify(!shown(s, "recap-circle-pill"))

        // Back to the user's own recap on its last slide, then the whole
        // server's again: the shorter story shows its last slide.
        mouseClick(chip)
        tryVerify(function() { return st.phase === "story" && st.count === 12 }, 10000)
        st.go(11)
        mouseClick(chip)
        tryVerify(function() { return st.phase === "story" && st.count === 9 }, 10000)
        compare(st.position, 11)
        compare(st.shown, 8)
        verify(find(s, "slide-2028-outro"))
    }

    function test_noChipForAMemberOrWithoutGroups() {
        var s = open({"2028": "full"}, "sam", ["groups.v1"], 2028)
        playing(s)
        verify(!shown(s, "recap-whole-server"))
        compare(queries(), ["year=2028&scope=me"])
    }

    function test_emptyRecapAndTheStoryButtons() {
        var s = open({"2028": "empty", "2027": "full"}, "olive", [], 2028)
        var st = playing(s)
        compare(st.count, 2)
        compare(st.exportShown, false)
        keyClick(Qt.Key_Right)
        verify(find(s, "slide-2028-quiet"))
        RecapTestHooks.advance(1800)
        tryCompare(st.enter, "value", 1)
        var button = find(s, "recap-find-something")
        mouseClick(settled(button))
        compare(fakeRouter.popped, 1, "the quiet slide's button closes the story")
    }

    function test_watchAgainAndClose() {
        var s = open({"2028": "full"}, "olive", [], 2028)
        var st = playing(s)
        compare(st.exportShown, true)
        st.go(st.count - 1)
        RecapTestHooks.advance(1800)
        tryCompare(st.enter, "value", 1)
        var again = find(s, "recap-watch-again")
        mouseClick(settled(again))
        compare(st.shown, 0)
        compare(st.clock.value, 0)
        st.go(st.count - 1)
        RecapTestHooks.advance(1800)
        tryCompare(st.enter, "value", 1)
        fakeRouter.back = false
        var close = find(s, "recap-close-story")
        mouseClick(settled(close))
        compare(fakeRouter.went, ["/"], "without a page to go back to, home")
        compare(fakeRouter.popped, 0)
        mouseClick(find(s, "recap-close"))
        compare(fakeRouter.went, ["/"], "a closed story closes once")
    }

    // The top bar's "Save pictures" pill, with the folder dialog answering
    // `folder` of the test's own folder.
    function exportPill(s, folder) {
        var out = RecapTestHooks.replaceExportSteps(folder)
        var pill = find(s, "recap-export")
        verify(pill && pill.visible, "the pill shows for a recap that is not empty")
        return {pill: pill, label: find(pill, "recap-export-label"), folder: out}
    }
    function saved(e) {
        tryVerify(function() { return e.label.text.indexOf("Saved ") === 0 }, 10000, "saved")
        verify(!e.pill.exporter.busy)
    }

    function test_savePicturesIntoANewFolderEachTime() {
        var s = open({"2028": "full"}, "olive", [], 2028)
        playing(s)
        var e = exportPill(s, "pictures")
        compare(e.label.text, "Save pictures")
        mouseClick(e.pill)
        saved(e)
        var first = e.folder + "/Ombla Our Year 2028"
        compare(RecapTestHooks.revealed(), [first])
        var files = RecapTestHooks.filesIn(first)
        compare(e.label.text, "Saved " + files.length + " pictures")
        compare(files[0], "01-cover.png")
        compare(files[files.length - 1], (files.length < 10 ? "0" : "") + files.length + "-square.png")
        verify(RecapTestHooks.requests("/api/streak").length > 0, "the months card asks for the streak")

        // Again, 3 s later: a folder of its own, and the message shows for
        // 5 s from this export on.
        RecapTestHooks.advance(3000)
        mouseClick(e.pill)
        tryVerify(function() { return RecapTestHooks.revealed().length === 2 }, 10000)
        saved(e)
        mouseClick(e.pill)
        tryVerify(function() { return RecapTestHooks.revealed().length === 3 }, 10000)
        saved(e)
        compare(RecapTestHooks.revealed(), [first, first + " (2)", first + " (3)"])
        compare(RecapTestHooks.filesIn(first + " (3)"), files)
        RecapTestHooks.advance(4999)
        verify(e.label.text.indexOf("Saved ") === 0)
        RecapTestHooks.advance(1)
        tryCompare(e.label, "text", "Save pictures")
    }

    function test_savePicturesWithoutStreaksAsksForNone() {
        var s = open({"2028": "full"}, "olive", [], 2028, 0, {"streaks": false})
        playing(s)
        var e = exportPill(s, "pictures")
        mouseClick(e.pill)
        saved(e)
        compare(RecapTestHooks.requests("/api/streak").length, 0)
    }

    function test_cancelledOrFailedSave() {
        var s = open({"2028": "full"}, "olive", [], 2028)
        playing(s)
        var e = exportPill(s, "")
        mouseClick(e.pill)
        compare(e.label.text, "Save pictures", "a cancelled dialog changes nothing")
        verify(!e.pill.exporter.busy)

        RecapTestHooks.putFile("blocked")
        e = exportPill(s, "blocked/inside")
        mouseClick(e.pill)
        tryCompare(e.label, "text", "Couldn't save them", 10000)
        compare(RecapTestHooks.revealed(), [])
        RecapTestHooks.advance(5000)
        tryCompare(e.label, "text", "Save pictures")
    }
}
