import QtQuick
import QtTest
import Ombla
import OmblaTest

// Pictures of the movie date picker, a night's timeline and the next date
// card at 1440x900 for review (not part of the suite): run qml_tests
// -input on this file with OMBLA_SHOTS_DIR set.
TestCase {
    id: tc
    name: "MovieDateShots"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    readonly property string dir: ShotHooks.dir()
    readonly property var people: [
        {user: {id: 3, username: "sam", display_name: "Sam"}, timezone: "America/New_York"},
        {user: {id: 2, username: "ada", display_name: "Ada"}, timezone: "Asia/Kolkata"},
    ]
    function item(id, name, start, minutes, status, by) {
        var s = new Date(start)
        return {id: id, title: {id: id, name: name}, runtime_s: minutes * 60, break_min: 10,
                status: status || "upcoming", starts_at: s.toISOString(),
                ends_at: new Date(s.getTime() + minutes * 60000).toISOString(),
                downloaded_by: by, has_file: true}
    }
    function night() {
        var t = Date.UTC(2026, 10, 14, 19, 0)
        return {id: 7, title: {id: 1, name: "Night Harbor"}, starts_at: new Date(t).toISOString(),
                ends_at: new Date(t + 341 * 60000).toISOString(), status: "confirmed",
                created_by: {id: 1, username: "olive", display_name: "Olive"},
                guests: [{user: {id: 3, username: "sam", display_name: "Sam"}, response: "yes", downloaded: true},
                         {user: {id: 2, username: "ada", display_name: "Ada"}, response: "yes"}],
                warnings: [{user: {id: 2}, message: "That's 12:30 AM for Ada"}],
                items: [item(1, "Night Harbor", t, 104, "upcoming", [1, 3, 2]),
                        item(2, "The Quiet Orbit", t + 117 * 60000, 118, "upcoming", [1, 3]),
                        item(3, "Paper Lanterns", t + 248 * 60000, 93, "upcoming", [])]}
    }

    SnackHost { id: snack }
    Rectangle { anchors.fill: parent; color: "#FF0B0809" }
    Component { id: pickerComponent; MovieDatePicker { snackHost: snack } }
    Component { id: timelineComponent; MovieNightTimeline { snackHost: snack } }
    Component { id: cardComponent; NextDateCard { x: 80; y: 80; maxWidth: 520; snackHost: snack } }

    function save(file) {
        wait(300)
        var img = grabImage(tc.Window.window.contentItem)
        img.save(dir + "/" + file)
    }

    function cleanup() { DatesTestHooks.stop() }

    function test_picker() {
        DatesTestHooks.start(Date.UTC(2026, 10, 11, 18, 55), JSON.stringify(tc.people), JSON.stringify([night()]), 3)
        var dialog = createTemporaryObject(pickerComponent, tc,
            {title: DatesTestHooks.card(JSON.stringify({id: 4, name: "Copper Canyon"}))})
        dialog.open()
        tryVerify(function() { return dialog.opened })
        save("movie-date-picker.png")
    }
    function test_timeline() {
        DatesTestHooks.start(Date.UTC(2026, 10, 14, 12, 0), JSON.stringify(tc.people), JSON.stringify([night()]), 3)
        var dialog = createTemporaryObject(timelineComponent, tc, {date: DatesTestHooks.date(0)})
        dialog.open()
        tryVerify(function() { return dialog.opened })
        save("movie-night-timeline.png")
    }
    function test_card() {
        DatesTestHooks.start(Date.UTC(2026, 10, 13, 16, 47, 30), JSON.stringify(tc.people), JSON.stringify([night()]), 3)
        var card = createTemporaryObject(cardComponent, tc, {date: DatesTestHooks.date(0)})
        verify(card.visible)
        save("next-date-card.png")
    }
}
