import QtQuick
import QtTest
import Ombla
import OmblaTest

// The movie date picker and the night timeline driven by mouse and keys on
// the virtual clock in Europe/Berlin: the day and time the picker opens on
// at 19:55, guests, the note and what a send asks for; a line-up reordered
// by dragging a row's handle and saved, a drag above a playing title
// refused, and a guest's read-only view.
Item {
    id: page
    width: 1440
    height: 900

    SnackHost { id: snack }
    Component {
        id: pickerComponent
        MovieDatePicker { snackHost: snack }
    }
    Component {
        id: timelineComponent
        MovieNightTimeline { snackHost: snack }
    }
    Component {
        id: toastComponent
        DateInviteToast { x: 1000; y: 80 }
    }
    Component {
        id: nextDateComponent
        Item {
            property alias card: card
            EntryWatch { id: next; entry: "nextDateProvider" }
            NextDateCard { id: card; date: next.hasValue && next.value ? next.value : null; snackHost: snack }
        }
    }
    Component {
        id: listenerComponent
        DateStartedListener {}
    }

    readonly property var people: [
        {user: {id: 3, username: "sam", display_name: "Sam"}, timezone: "America/New_York"},
        {user: {id: 2, username: "ada", display_name: "Ada"}, timezone: "Europe/London"},
    ]
    function item(id, name, start, minutes, status) {
        var s = new Date(start)
        return {id: id, title: {id: id * 10, name: name}, runtime_s: minutes * 60, break_min: 10,
                status: status || "upcoming", starts_at: s.toISOString(),
                ends_at: new Date(s.getTime() + minutes * 60000).toISOString(),
                downloaded_by: [1], has_file: true}
    }
    function night(by, status, firstStatus) {
        var t = Date.UTC(2026, 10, 14, 19, 0)
        return {id: 7, title: {id: 110, name: "One"}, starts_at: new Date(t).toISOString(), status: status,
                created_by: {id: by, username: by === 1 ? "olive" : "sam"},
                guests: [{user: {id: by === 1 ? 3 : 1, username: by === 1 ? "sam" : "olive"}, response: "yes"}],
                items: [item(11, "One", t, 120, firstStatus), item(12, "Two", t + 133 * 60000, 95),
                        item(13, "Three", t + 241 * 60000, 100)]}
    }

    TestCase {
        name: "MovieDates"
        when: windowShown

        function cleanup() { DatesTestHooks.stop() }
        function find(item, name) {
            var found = findChild(item, name)
            verify(found !== null, "no " + name)
            return found
        }
        function sent() { return JSON.parse(DatesTestHooks.sent()) }

        function test_pickerOpenedAt1955() {
            DatesTestHooks.start(Date.UTC(2026, 10, 11, 18, 55), JSON.stringify(page.people), "[]", 3)
            var dialog = createTemporaryObject(pickerComponent, page,
                {title: DatesTestHooks.card(JSON.stringify({id: 1, name: "Alpha Film"}))})
            dialog.open()
            tryVerify(function() { return dialog.opened })
            var body = dialog.contentItem
            verify(find(body, "date-day-1").selected, "8 PM is five minutes away: tomorrow")
            verify(find(body, "date-time-1200").selected)
            mouseClick(find(body, "date-day-0"))
            verify(find(body, "date-day-0").selected)
            tryVerify(function() { return find(body, "date-time-1230").selected })
            verify(!find(body, "date-time-1200").enabled)
            verify(find(body, "date-guest-3").selected, "the partner is asked at opening")
            verify(!find(body, "date-guest-2").selected)
            mouseClick(find(body, "date-guest-2"))
            compare(find(body, "date-dual-time").text,
                    "Wed 8:30 PM for you · Wed 2:30 PM for Sam · Wed 7:30 PM for Ada")
            var note = find(body, "date-note")
            mouseClick(note)
            keyClick(Qt.Key_H)
            keyClick(Qt.Key_I)
            // Offline: the dialog stays with every choice, ready to send again.
            mouseClick(find(body, "date-send"))
            tryCompare(snack, "text", "You're offline. Plan the date once you're connected.")
            verify(dialog.opened)
            tryCompare(find(body, "date-send"), "label", "Send invite 💌")
            verify(find(body, "date-guest-2").selected)
            DatesTestHooks.answerWith(JSON.stringify(page.night(1, "proposed")))
            mouseClick(find(body, "date-send"))
            tryVerify(function() { return !dialog.opened })
            var calls = sent()
            compare(calls.length, 2)
            compare(calls[1], calls[0])
            compare(calls[0].op, "create")
            compare(calls[0].guest_ids, [3, 2])
            compare(calls[0].note, "hi")
            compare(calls[0].starts_at, "2026-11-11T19:30:00Z")
            compare(snack.text, "Movie date proposed 💌 Sam & Ada will get an invite.")
        }

        function openNight(date) {
            DatesTestHooks.start(Date.UTC(2026, 10, 14, 12, 0), JSON.stringify(page.people),
                                 JSON.stringify([date]), 3)
            var dialog = createTemporaryObject(timelineComponent, page, {date: DatesTestHooks.date(0)})
            dialog.open()
            tryVerify(function() { return dialog.opened })
            waitForRendering(dialog.contentItem)
            return dialog
        }
        function rowY(dialog, key) { return find(dialog.contentItem, "night-row-" + key).y }

        function test_dragARowToTheTopAndSave() {
            var dialog = openNight(page.night(1, "confirmed"))
            var body = dialog.contentItem
            compare(find(body, "night-heading").text, "🍿 Movie night")
            verify(!find(body, "night-save").visible)
            var handle = find(body, "night-handle-2")
            mouseDrag(handle, handle.width / 2, handle.height / 2, 0, -2 * (96 + 30) - 20)
            tryCompare(find(body, "night-row-item-13"), "y", 0)
            verify(find(body, "night-save").visible)
            compare(find(body, "night-times-0").text.indexOf("8:00 PM to 9:40 PM"), 0)
            mouseClick(find(body, "night-save"))
            tryCompare(snack, "text", "Lineup saved. Everyone sees the new times.")
            var calls = sent()
            compare(calls[0].op, "lineup")
            compare(calls[0].items.map(function(i) { return i.id }), [13, 11, 12])
            // The saved answer is the line-up shown from then on.
            tryCompare(find(body, "night-row-item-11"), "y", 0)
            verify(!find(body, "night-save").visible)
        }

        function test_nothingGoesAboveAPlayingTitle() {
            var dialog = openNight(page.night(1, "started", "playing"))
            var body = dialog.contentItem
            verify(!find(body, "night-handle-0").parent.visible, "the playing title has no handle")
            verify(!find(body, "night-remove-0").visible)
            var handle = find(body, "night-handle-2")
            mouseDrag(handle, handle.width / 2, handle.height / 2, 0, -2 * (96 + 30) - 20)
            tryCompare(find(body, "night-row-item-11"), "y", 0)
            tryCompare(find(body, "night-row-item-13"), "y", 2 * (96 + 30))
            verify(!find(body, "night-save").visible)
        }

        function test_eachDateStartOpensTheLobbyOnce() {
            DatesTestHooks.start(Date.UTC(2026, 10, 14, 19, 0), "[]", "[]", 0)
            var opened = []
            var listener = createTemporaryObject(listenerComponent, page,
                {callback: function() { opened.push("/together?date=1") }})
            var steps = [
                {seq: 1, opened: 1},  // a date started a session
                {seq: 2, opened: 2},  // and another one
                {seq: 0, opened: 2},  // a rebuilt controller counts from 0 again
                {seq: 1, opened: 3},  // its first start
            ]
            for (var i = 0; i < steps.length; ++i) {
                DatesTestHooks.dateStarted(steps[i].seq)
                tryCompare(opened, "length", steps[i].opened, 2000, "after " + steps[i].seq)
            }
            compare(opened[0], "/together?date=1")
        }

        function test_theToastSlidesInAndLaterPutsItOff() {
            var invite = page.night(3, "proposed")
            invite.guests = [{user: {id: 1, username: "olive"}, response: "pending"}]
            invite.created_by = {id: 3, username: "sam", display_name: "Sam"}
            DatesTestHooks.start(Date.UTC(2026, 10, 14, 12, 0), JSON.stringify(page.people),
                                 JSON.stringify([invite]), 3)
            var toast = createTemporaryObject(toastComponent, page)
            compare(toast.objectName, "no-date-toast")
            DatesTestHooks.invite(0)
            compare(toast.objectName, "date-toast-7")
            var box = find(toast, "date-toast-box")
            tryCompare(box, "opacity", 1, 2000)
            compare(box.x, 0)
            mouseClick(find(toast, "toast-later"))
            compare(toast.objectName, "no-date-toast")
            tryCompare(box, "visible", false, 2000)
            compare(sent().length, 0, "Later answers nothing")
            DatesTestHooks.invite(0)
            tryCompare(box, "opacity", 1, 2000)
            mouseClick(find(toast, "toast-accept"))
            tryCompare(toast, "objectName", "no-date-toast")
            compare(sent()[0].op, "respond")
            compare(sent()[0].yes, true)
        }

        function test_theNextDateCardOfTheScope() {
            var later = page.night(1, "confirmed")
            var soon = page.night(3, "proposed")
            soon.id = 8
            soon.starts_at = new Date(Date.UTC(2026, 10, 14, 12, 30)).toISOString()
            soon.items = [page.item(21, "Soon", Date.UTC(2026, 10, 14, 12, 30), 90)]
            soon.guests = [{user: {id: 1, username: "olive"}, response: "pending"}]
            DatesTestHooks.start(Date.UTC(2026, 10, 14, 12, 0), JSON.stringify(page.people),
                                 JSON.stringify([later, soon]), 3)
            var host = createTemporaryObject(nextDateComponent, page)
            var card = host.card
            tryCompare(card, "objectName", "next-date-8")
            compare(find(card, "date-countdown").text, "in 30 min")
            verify(find(card, "date-accept").visible, "a guest who has not answered")
            verify(!find(card, "date-lineup").visible, "a guest's plain date has no line-up button")
            mouseClick(find(card, "date-accept"))
            tryCompare(snack, "text", "It's a date ❤️")
            compare(sent()[0].op, "respond")
            DatesTestHooks.advance(60000)
            compare(find(card, "date-countdown").text, "in 29 min")
        }

        function test_aGuestOnlyLooks() {
            var dialog = openNight(page.night(3, "confirmed"))
            var body = dialog.contentItem
            for (var i = 0; i < 3; ++i) {
                verify(!find(body, "night-handle-" + i).parent.visible)
                verify(!find(body, "night-remove-" + i).visible)
            }
            verify(!find(body, "night-add").visible)
            verify(!find(body, "night-break-0").font.underline)
        }
    }
}
