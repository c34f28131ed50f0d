import QtQuick
import QtTest
import Ombla
import OmblaTest

// The lobby screen over a scripted session: the ready button while a
// toggle is in flight, the host's answers to a slow streamer, the empty
// view, the date greeting, the seats and the link, Escape in and out of
// the chat field, and the prediction card in its corner.
TestCase {
    id: tc
    name: "LobbyScreen"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    QtObject {
        id: router
        property var calls: []
        function canPop(): bool { return false }
        function pop(): bool { calls.push("pop"); return true }
        function go(l: string) { calls.push("go " + l) }
        function replace(l: string) { calls.push("replace " + l) }
        function push(l: string) { calls.push("push " + l) }
    }

    Component {
        id: lobbyComponent
        TogetherLobbyScreen {
            width: tc.width
            height: tc.height
        }
    }

    property var screen: null

    function person(id, name, state, ready, hasFile, extra) {
        var p = { user: { id: id, display_name: name }, state: state, ready: ready, has_file: hasFile }
        for (var k in extra)
            p[k] = extra[k]
        return p
    }
    function session(seq, people, more) {
        var s = { id: "s1", seq: seq, status: "lobby", title_id: 1,
                  title: { id: 1, kind: "movie", name: "Heat" },
                  host: { id: 1, display_name: "Olive" }, participants: people }
        for (var k in more)
            s[k] = more[k]
        return s
    }
    function open(me, withCopy, people, args, predictions) {
        LobbyTestHooks.start(me, withCopy, predictions !== false)
        if (people)
            LobbyTestHooks.session(session(1, people, {}))
        router.calls = []
        screen = lobbyComponent.createObject(tc, { router: router, route: { args: args || {} } })
        verify(screen)
        waitForRendering(screen)
        return screen
    }
    function cleanup() {
        if (screen)
            screen.destroy()
        screen = null
        wait(0)
        LobbyTestHooks.stop()
    }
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
        if (item.contentItem && item.contentItem !== item) {
            var inner = find(item.contentItem, name)
            if (inner)
                return inner
        }
        return null
    }
    function snack() { return find(screen, "snack-host") }
    // Every text shown under item, visible or not.
    function texts(item, out) {
        out = out || []
        if (!item)
            return out
        if (typeof item.text === "string" && item.text !== "")
            out.push(item.text)
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i)
            texts(kids[i], out)
        return out
    }

    function test_ready_ignores_taps_while_a_toggle_is_in_flight() {
        open(1, true, [person(1, "Olive", "joined", true, true), person(3, "Sam", "joined", true, true)])
        var button = find(screen, "ready-button")
        tryVerify(function() { return button && button.visible && find(button, "ready-content").children[1].text === "I'm ready" })
        tryCompare(find(button, "ready-pill"), "width", 260)
        compare(LobbyTestHooks.calls("ready"), 0, "ready with the file already: nothing to report")
        // Held long enough that the taps below and the look's check all
        // come before the answer, also on a busy machine.
        LobbyTestHooks.answerReady(4000, true)
        mouseClick(button)
        compare(LobbyTestHooks.calls("ready"), 1)
        verify(!button.active, "no action while the toggle is on its way")
        mouseClick(button)
        mouseClick(button)
        compare(LobbyTestHooks.calls("ready"), 1)
        verify(find(button, "ready-pill").width === 260, "the look waits for the answer")
        tryVerify(function() { return button.active }, 15000)
        compare(snack().text, "Couldn't reach Ombla. Try again.")
        verify(snack().visible)
    }

    function test_the_host_answers_a_slow_streamer() {
        var slowSam = person(3, "Sam", "joined", true, false, { source: "stream", can_start_in_s: 400 })
        open(1, true, [person(1, "Olive", "joined", true, true), slowSam])
        var note = find(screen, "stream-note")
        tryVerify(function() { return note && note.text === "Sam can start in about 7 minutes" })
        var wait = find(screen, "wait-for-slow")
        var start = find(screen, "start-now")
        verify(wait.visible)
        compare(wait.label, "Wait for Sam")
        compare(start.label, "Start now, Sam joins when ready")
        mouseClick(wait)
        compare(LobbyTestHooks.startNows(), 0, "waiting changes nothing")
        mouseClick(start)
        compare(LobbyTestHooks.startNows(), 1)
        LobbyTestHooks.failStartNow(true)
        mouseClick(start)
        tryVerify(function() { return snack().visible && snack().text === "Couldn't start. Try again." })
        // Once it plays, or for anyone but the host, there are no buttons.
        LobbyTestHooks.session(session(2, [person(1, "Olive", "joined", true, true), slowSam],
                                       { status: "playing", playing: true }))
        tryVerify(function() { return !start.visible })
    }

    function test_a_guest_sees_the_notes_but_no_buttons() {
        var slowSam = person(3, "Sam", "joined", true, false, { source: "stream", can_start_in_s: 400 })
        open(3, false, [person(1, "Olive", "joined", true, true), slowSam])
        var note = find(screen, "stream-note")
        tryVerify(function() { return note && note.text === "You can start in about 7 minutes" })
        verify(!find(screen, "start-now").visible)
        verify(find(screen, "lobby-needs-file").visible, "no copy: the download box")
        verify(!find(screen, "ready-button").visible)
    }

    // The card in the lobby's corner: the others' seals by name and never
    // their texts, even one a server let slip; my own sealed with its Edit.
    function test_the_prediction_card_shows_who_sealed_and_no_one_elses_text() {
        var three = [person(1, "Olive", "joined", true, true), person(2, "Ada", "joined", true, true),
                     person(3, "Sam", "joined", true, true)]
        open(1, true, three)
        var corner = find(screen, "lobby-prediction")
        verify(corner.visible)
        compare(corner.x + corner.width, screen.width - 24, "bottom right")
        compare(corner.y + corner.height, screen.height - 24)
        tryVerify(function() { var m = find(corner, "predict-make"); return m && m.opacity === 1 })
        var ada = { id: "p2", user: { id: 2, display_name: "Ada" }, locked: false }
        var sam = { id: "p3", user: { id: 3, display_name: "Sam" }, locked: false, text: "Sam's secret" }
        LobbyTestHooks.live("predictions", { session_id: "s1", items: [ada, sam] })
        tryVerify(function() { return find(corner, "other-sealed-2") && find(corner, "other-sealed-3") })
        compare(find(corner, "other-sealed-2").children[1].text, "Ada sealed theirs ✉️")
        compare(find(corner, "other-sealed-3").children[1].text, "Sam sealed theirs ✉️")

        mouseClick(find(corner, "predict-make"))
        var field = find(corner, "prediction-field")
        tryVerify(function() { return field.activeFocus })
        var typed = "The dog survives"
        for (var i = 0; i < typed.length; ++i)
            keyClick(typed[i])
        compare(field.text, typed)
        var mine = { id: "p1", user: { id: 1, display_name: "Olive" }, locked: false, text: "The dog survives" }
        LobbyTestHooks.answer("predict", { session_id: "s1", items: [ada, sam, mine] })
        keyClick(Qt.Key_Return)
        tryVerify(function() { return find(corner, "predict-sealed").opacity === 1 })
        compare(LobbyTestHooks.calls("predict"), 1)
        compare(find(corner, "predict-sealed-line").text, "Your guess stays secret until the end.")
        verify(find(corner, "prediction-edit").visible)
        verify(!find(corner, "other-sealed-1"), "my own is not among the others")
        verify(texts(corner).indexOf("Sam's secret") < 0, "another person's text never shows")
    }

    function test_no_prediction_card_without_the_feature() {
        open(1, true, [person(1, "Olive", "joined", true, true), person(3, "Sam", "joined", true, true)],
             {}, false)
        var corner = find(screen, "lobby-prediction")
        verify(!corner.visible)
        verify(!find(corner, "predict-make"))
    }

    function test_without_a_session_the_empty_view() {
        open(1, true, null)
        var title = find(screen, "lobby-empty-title")
        verify(title.visible)
        compare(title.text, "No one is here yet")
        mouseClick(find(screen, "lobby-go-back"))
        compare(router.calls, ["go /"])
    }

    function test_a_started_date_greets_and_a_plain_lobby_does_not() {
        open(1, true, [person(1, "Olive", "joined", true, true)], { fromDate: true })
        var toast = find(screen, "date-starting")
        verify(toast)
        verify(find(toast, "date-starting-text").text.indexOf("Your movie date is starting ") === 0)
        verify(!toast.enabled, "it never takes pointer input")
        tryVerify(function() { return toast.opacity > 0.99 }, 3000)
        tryVerify(function() { return toast.hidden && toast.opacity === 0 }, 10000)
        verify(screen.visible, "gone while the lobby stays open")
        screen.destroy()
        open(1, true, [person(1, "Olive", "joined", true, true)], {})
        verify(!find(screen, "date-starting"))
    }

    function test_two_seats_are_linked_and_a_third_makes_the_strip() {
        open(1, true, [person(1, "Olive", "joined", true, true), person(3, "Sam", "invited", false, false)])
        var link = find(screen, "lobby-link")
        tryVerify(function() { return link && link.visible })
        verify(!link.active)
        var olive = find(screen, "big-seat-1")
        compare(find(olive, "seat-name").text, "Olive (you)")
        verify(find(find(screen, "big-seat-3"), "chip-Invited"))
        compare(find(screen, "lobby-status-text").text, "Waiting for Sam\u2026")
        LobbyTestHooks.session(session(2, [person(1, "Olive", "joined", true, true),
                                           person(3, "Sam", "joined", false, false)], {}))
        tryVerify(function() { return link.active })
        compare(find(screen, "big-seat-1"), olive, "the seats stay as the session changes")
        verify(find(find(screen, "big-seat-3"), "chip-Downloading it\u2026"))
        LobbyTestHooks.session(session(3, [person(1, "Olive", "joined", true, true),
                                           person(3, "Sam", "joined", false, false),
                                           person(2, "Ada", "joined", true, true)], {}))
        var strip = find(screen, "participant-strip")
        tryVerify(function() { return strip.visible })
        verify(!find(screen, "lobby-seats").visible)
    }

    function test_a_couch_sits_around_its_leads_big_seat() {
        open(1, true, [person(1, "Olive", "joined", true, true), person(3, "Sam", "joined", true, true)])
        LobbyTestHooks.session(session(2, [person(1, "Olive", "joined", true, true), person(3, "Sam", "joined", true, true)],
                                       { couches: [{ lead_id: 3, name: "Den", people: [{ id: 3, display_name: "Sam" },
                                                                                        { id: 8, display_name: "Kit" }] }] }))
        var cluster = null
        tryVerify(function() { cluster = find(screen, "couch-cluster-3"); return cluster !== null })
        verify(find(cluster, "big-seat-3"), "sam's own big seat leads the couch")
        var kit = find(cluster, "couch-person-8")
        compare(find(kit, "couch-avatar").width, 56)
        compare(find(kit, "couch-name").text, "Kit")
        verify(find(kit, "couch-name").visible)
        compare(find(cluster, "couch-caption").text, "Den: Sam, Kit")
        verify(!find(screen, "couch-cluster-1"), "olive leads no couch")
    }

    function test_escape_in_the_chat_field_stays_and_then_leaves() {
        open(1, true, [person(1, "Olive", "joined", true, true), person(3, "Sam", "joined", true, true)])
        var field = find(screen, "chat-field")
        verify(field)
        field.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(LobbyTestHooks.calls("leave"), 0, "the chat field takes the key")
        tryVerify(function() { return !field.activeFocus })
        screen.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return LobbyTestHooks.calls("leave") === 1 })
        tryCompare(router, "calls", ["go /"])
    }

    function test_only_the_host_sees_the_settings_button() {
        open(3, true, [person(1, "Olive", "joined", true, true), person(3, "Sam", "joined", true, true)])
        var button = find(screen, "host-settings-button")
        verify(button)
        verify(!button.visible, "a guest has nothing in its place")
        LobbyTestHooks.session(session(2, [person(3, "Sam", "joined", true, true), person(1, "Olive", "joined", true, true)],
                                       { host: { id: 3, display_name: "Sam" } }))
        tryVerify(function() { return button.visible })
    }

    function test_the_host_settings_follow_the_servers_answers() {
        var people = [person(1, "Olive", "joined", true, true), person(3, "Sam", "joined", true, true)]
        open(1, true, people)
        var button = find(screen, "host-settings-button")
        tryVerify(function() { return button.visible })
        mouseClick(find(button, "host-settings"))
        var dialog = button.dialog
        tryVerify(function() { return dialog.opened })
        var box = dialog.contentItem
        compare(find(box, "control-anyone").selected, true, "the defaults without settings")
        compare(find(box, "host-control-text").text, "Anyone can pause or skip for everyone.")
        verify(find(box, "theme-none").selected)
        compare(find(box, "theme-caption").text,
                "Everyone sees the theme you pick: seats, lights and a curtain as it starts.")

        // A refused change leaves the control where it was.
        LobbyTestHooks.answerSettings({}, 403)
        mouseClick(find(box, "control-vote"))
        compare(LobbyTestHooks.lastSettings(), '{"control":"vote"}')
        var failure = find(box, "host-settings-failure")
        tryVerify(function() { return failure.visible && failure.text === "Only the host can change these." })
        verify(find(box, "control-anyone").selected)

        // The answer applied is what the controls show; the red text goes.
        LobbyTestHooks.answerSettings(session(2, people, { settings: { control: "vote", reactions: "muted" },
                                                           theme: "drive_in" }), 0)
        mouseClick(find(box, "control-vote"))
        tryVerify(function() { return find(box, "control-vote").selected })
        verify(!failure.visible)
        compare(find(box, "host-control-text").text, "Others' pauses and skips need a quick majority vote.")
        verify(find(find(box, "host-reactions"), "switch").checked)
        verify(find(box, "theme-drive_in").selected)
        verify(!find(box, "theme-none").selected)

        // "None" sends a null theme; offline is worded.
        LobbyTestHooks.answerSettings({}, -1)
        mouseClick(find(box, "theme-none"))
        compare(LobbyTestHooks.lastSettings(), '{"theme":null}')
        tryVerify(function() { return failure.text === "You're offline. Try again in a moment." })
        verify(find(box, "theme-drive_in").selected)
        LobbyTestHooks.answerSettings({}, -1)
        mouseClick(find(find(box, "host-soundboard"), "switch"))
        compare(LobbyTestHooks.lastSettings(), '{"soundboard":"off"}')
        tryVerify(function() { return find(find(box, "host-soundboard"), "switch").checked })
        mouseClick(find(box, "host-settings-done"))
        tryVerify(function() { return !dialog.visible })
    }
}
