import QtQuick
import QtTest
import Ombla
import OmblaTest

// Coming Up: its three states, the tiles' kind lines and planning buttons,
// the click to a title, and the plan sheet opened from a release the
// library lacks.
Item {
    id: page
    width: 1440
    height: 900
    property var router: fakeRouter

    QtObject {
        id: fakeRouter
        property var pushed: []
        function push(l) { pushed = pushed.concat([l]) }
        function go(l) {}
    }
    Component {
        id: screenComponent
        ScheduleScreen { width: page.width; height: page.height; router: fakeRouter }
    }

    // 10 January 2026, noon UTC.
    readonly property real now: 1768046400000
    function at(hours) { return new Date(now + hours * 3600000).toISOString() }
    readonly property var entries: [
        {id: 61, kind: "release", date: at(30), display_name: "Gamma · S01E02",
         title: {id: 3, name: "Gamma Show"}, media_file_ids: [31], auto_queue: true},
        {id: 62, kind: "release", date: at(31), display_name: "Harbor Lights", tmdb_id: 4242},
        {id: 63, kind: "movie_date", date: at(80), display_name: "Alpha Film",
         title: {id: 1, name: "Alpha Film"}, movie_date_id: 8, date_status: "confirmed"},
        {id: 66, kind: "reminder", date: at(-30), display_name: "Gone"},
    ]

    TestCase {
        name: "ScheduleScreen"
        when: windowShown

        function cleanup() { ScheduleTestHooks.stop() }
        function open(mode, list) {
            ScheduleTestHooks.start(mode, JSON.stringify(list || []), page.now)
            var screen = createTemporaryObject(screenComponent, page)
            ScheduleTestHooks.advance(0)
            // Clicks land where the laid-out page puts the tiles.
            waitForRendering(screen)
            return screen
        }
        function find(item, name) {
            var found = findChild(item, name)
            verify(found !== null, "no " + name)
            return found
        }

        function test_states_data() {
            return [
                {tag: "loading", mode: "loading", shown: "schedule-loading"},
                {tag: "failed", mode: "failed", shown: "schedule-failed"},
                {tag: "empty", mode: "list", shown: "schedule-empty"},
            ]
        }
        function test_states(data) {
            var screen = open(data.mode)
            var names = ["schedule-loading", "schedule-failed", "schedule-empty", "schedule-page"]
            for (var i = 0; i < names.length; ++i)
                compare(find(screen, names[i]).visible, names[i] === data.shown, names[i])
        }

        function test_tilesAndTheirButtons() {
            var screen = open("list", page.entries)
            tryCompare(find(screen, "schedule-page"), "visible", true)
            verify(findChild(screen, "schedule-tile-66") === null, "30 h ago is not listed")
            compare(find(find(screen, "schedule-tile-61"), "kind-label").text, "New release")
            compare(find(find(screen, "schedule-tile-63"), "kind-label").text, "Movie date · it's a date ❤️")
            verify(find(find(screen, "schedule-tile-61"), "pill-auto").visible)
            verify(!find(find(screen, "schedule-tile-63"), "watch-together-63").visible)
            compare(find(screen, "watch-together-61").label, "Watch it together")

            mouseClick(find(find(screen, "schedule-tile-61"), "tile-click"), 5, 5)
            compare(fakeRouter.pushed[fakeRouter.pushed.length - 1], "/title/3")
            var before = fakeRouter.pushed.length
            mouseClick(find(find(screen, "schedule-tile-62"), "tile-click"), 5, 5)
            compare(fakeRouter.pushed.length, before, "no title, no page")
        }

        function test_sheetForAMissingTitle() {
            var screen = open("list", page.entries)
            var button = find(find(screen, "schedule-tile-62"), "watch-together-62")
            tryCompare(button, "visible", true)
            mouseClick(button)
            var sheet = null
            tryVerify(function() { sheet = findChild(screen, "coming-up-plan-sheet"); return sheet !== null && sheet.opened })
            verify(find(sheet.contentItem, "plan-request").visible)
            verify(find(sheet.contentItem, "plan-request-box").checked)
            verify(find(sheet.contentItem, "plan-release-day").selected)
            verify(find(sheet.contentItem, "plan-time-1200").selected)
            compare(find(sheet.contentItem, "plan-send").label, "Send invite 💌")
            mouseClick(find(sheet.contentItem, "plan-day-2"))
            verify(find(sheet.contentItem, "plan-day-2").selected)
            verify(!find(sheet.contentItem, "plan-release-day").selected)
            mouseClick(find(sheet.contentItem, "plan-cancel"))
            tryVerify(function() { return findChild(screen, "coming-up-plan-sheet") === null })
        }
    }
}
