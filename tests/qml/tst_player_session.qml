import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The player screen in a watch-together session, through the app's router:
// the session menu of the control bar, the reaction tray and the chat.
TestCase {
    id: tc
    name: "PlayerSession"
    width: 1200
    height: 800
    visible: true
    when: windowShown

    Component {
        id: appComponent
        OmblaApp {
            width: tc.width
            height: tc.height
        }
    }

    property var app: null

    function init() {
        PlayerSessionTestHooks.start()
        app = appComponent.createObject(tc)
        verify(app)
        app.router.go("/")
        tryVerify(function() { return !app.frame.navigator.busy && topScreen() !== null })
    }
    function cleanup() {
        if (app)
            app.destroy()
        app = null
        wait(0)
        PlayerSessionTestHooks.stop()
    }

    function topScreen() {
        var host = app.frame.navigator.currentItem
        if (host && host.navigator !== undefined)
            host = host.navigator ? host.navigator.currentItem : null
        return host ? host.screen : null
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
    function openSession() {
        app.router.push("/play/7?together=1")
        tryVerify(function() { return topScreen() && topScreen().objectName === "PlayerScreen" && !app.frame.navigator.busy })
        PlayerSessionTestHooks.reportDuration(120000)
        var screen = topScreen()
        tryVerify(function() { return screen.inSession })
        return screen
    }

    function test_menu_lists_the_session_entries_and_opens_the_tray() {
        var screen = openSession()
        var pill = find(screen, "together-pill")
        verify(pill && pill.visible)
        var button = find(screen, "controls-together")
        tryVerify(function() { return button && button.visible })
        mouseClick(button)
        var menu = null
        tryVerify(function() { menu = find(screen, "together-menu"); return menu !== null })
        var labels = []
        var items = screen.sessionPart.menuItems
        for (var i = 0; i < items.length; ++i)
            labels.push(items[i].label)
        compare(labels, ["🔁 Again", "🍿 Intermission", "🥱 Switch?", "Chat", "React",
                         "🔊 Sounds", "🔇 Mute sounds", "Chat history"])
        // "React" is the fifth row.
        mouseClick(menu, 40, 8 + 4 * 40 + 20)
        tryVerify(function() { return screen.sessionPart.trayOpen })
        var tray = find(screen, "reaction-tray")
        verify(tray && tray.visible)
        verify(find(screen, "tray-0"))
        // The digit keys throw the tray's reactions.
        keyClick(Qt.Key_1)
        tryCompare(screen.sessionPart.floats, "length", 1)
        // Escape closes the tray before anything else.
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !screen.sessionPart.trayOpen })
        compare(topScreen(), screen)
    }

    function texts(item, name, out) {
        if (!item)
            return out
        if (item.objectName === name)
            out.push(item.text)
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i)
            texts(kids[i], name, out)
        return out
    }
    // Opens the session menu and picks its row with this label.
    function pickMenuRow(screen, label) {
        var button = find(screen, "controls-together")
        tryVerify(function() { return button && button.visible })
        mouseClick(button)
        var menu = null
        tryVerify(function() { menu = find(screen, "together-menu"); return menu !== null && menu.opacity === 1 })
        var items = screen.sessionPart.menuItems
        for (var i = 0; i < items.length; ++i) {
            if (items[i].label === label) {
                mouseClick(menu, 40, 8 + i * 40 + 20)
                return
            }
        }
        fail("no menu row " + label)
    }

    function menuLabels(screen) {
        var out = []
        var items = screen.sessionPart.menuItems
        for (var i = 0; i < items.length; ++i)
            out.push(items[i].label)
        return out
    }
    // The part of the open confirmation dialog with this name.
    function dialogPart(name) {
        var found = []
        var walk = function(item) {
            if (!item)
                return
            if (item.objectName === name && item.visible)
                found.push(item)
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i)
                walk(kids[i])
        }
        walk(Overlay.overlay)
        return found.length === 1 ? found[0] : null
    }

    function test_clearing_my_reactions_asks_first() {
        var screen = openSession()
        PlayerSessionTestHooks.reactionsHere(3, 2)
        var entry = "Clear my reactions here (3)"
        tryVerify(function() { return menuLabels(screen).indexOf(entry) === 5 })

        // Escape says no to the question only: the player stays, and nothing
        // is deleted.
        pickMenuRow(screen, entry)
        tryVerify(function() { return dialogPart("confirm-action-title") !== null })
        compare(dialogPart("confirm-action-title").text, "Clear your reactions here?")
        compare(dialogPart("confirm-action-message").text,
                "3 reactions will be deleted for everyone. This can't be undone.")
        compare(dialogPart("confirm-action").label, "Clear")
        verify(dialogPart("confirm-cancel") !== null)
        // The player's keys are not the dialog's: Space does not pause.
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return dialogPart("confirm-action-title") === null })
        compare(topScreen(), screen)
        verify(screen.sessionPart.confirmClear === undefined)
        compare(PlayerSessionTestHooks.calls("control"), 0)
        compare(PlayerSessionTestHooks.calls("clear"), 0)

        // Cancel: nothing deleted either.
        pickMenuRow(screen, entry)
        tryVerify(function() { return dialogPart("confirm-cancel") !== null })
        mouseClick(dialogPart("confirm-cancel"))
        tryVerify(function() { return dialogPart("confirm-action-title") === null })
        compare(PlayerSessionTestHooks.calls("clear"), 0)

        // Clear: the server's count comes back in a toast, and the player has
        // the keys again.
        pickMenuRow(screen, entry)
        tryVerify(function() { return dialogPart("confirm-action") !== null })
        mouseClick(dialogPart("confirm-action"))
        tryVerify(function() { return dialogPart("confirm-action-title") === null })
        tryVerify(function() { return PlayerSessionTestHooks.calls("clear") === 1 })
        tryVerify(function() {
            return texts(screen, "together-toast-text", []).indexOf("Cleared 2 reactions.") >= 0
        })
        tryVerify(function() { return find(screen, "player-stack").activeFocus })
    }

    function test_the_seats_follow_their_preference() {
        var screen = openSession()
        var seats = find(screen, "layer-seats")
        verify(seats && seats.visible)
        var controls = find(screen, "controls-host").item.controlsState
        // With the controls: gone once the control bar hides.
        tryVerify(function() { return !controls.isVisible }, 10000)
        tryCompare(seats, "opacity", 0)
        PlayerSessionTestHooks.seats("always")
        tryCompare(seats, "opacity", 1)
        verify(!controls.isVisible)
        PlayerSessionTestHooks.seats("hidden")
        tryVerify(function() { return !seats.visible })
        PlayerSessionTestHooks.seats("withControls")
        tryVerify(function() { return seats.visible })
        tryCompare(seats, "opacity", 0)
    }

    function test_keys_open_the_tray_and_the_soundboard_in_turn() {
        var screen = openSession()
        keyClick(Qt.Key_R)
        tryVerify(function() { return screen.sessionPart.trayOpen })
        keyClick(Qt.Key_S)
        tryVerify(function() { return screen.sessionPart.soundsOpen && !screen.sessionPart.trayOpen })
        verify(find(screen, "soundboard").visible)
        mouseClick(find(screen, "soundboard-close"))
        tryVerify(function() { return !screen.sessionPart.soundsOpen })
    }

    function test_someone_buffering_shows_the_wait_card_in_place_of_the_pause() {
        var screen = openSession()
        // The session's times are on the player's server clock.
        var now = screen.sessionPart.serverNow()
        var people = [{ user: { id: 2, display_name: "Ana" }, state: "joined", source: "stream" },
                      { user: { id: 7, display_name: "Me" }, state: "joined" }]
        PlayerSessionTestHooks.live("together", {
            id: "s1", seq: 5, status: "paused", playing: false, position_s: 12, at_ms: now,
            title_id: 1, title: { id: 1, name: "Heat", kind: "movie" },
            host: { id: 2, display_name: "Ana" }, participants: people,
            last_action: { action: "stall", user: { id: 2, display_name: "Ana" } },
            waiting_for: [{ user_id: 2, deadline_ms: now + 20000, since_ms: now - 10000 }] })
        var card = find(screen, "paused-buffering")
        tryVerify(function() { card = find(screen, "paused-buffering"); return card && card.visible })
        var title = find(card, "wait-title")
        tryCompare(title, "text", "Waiting for Ana (buffering)")
        verify(find(card, "wait-text").text.indexOf("Up to ") === 0)
        var seconds = find(card, "wait-seconds")
        tryVerify(function() { return Number(seconds.text) >= 17 && Number(seconds.text) <= 20 })
        tryVerify(function() { return find(card, "wait-ring").fraction > 0.5 })
        // The wait is over: the card goes.
        PlayerSessionTestHooks.live("together", {
            id: "s1", seq: 6, status: "playing", playing: true, position_s: 12, at_ms: now,
            title_id: 1, title: { id: 1, name: "Heat", kind: "movie" },
            host: { id: 2, display_name: "Ana" }, participants: people })
        tryVerify(function() { return !find(screen, "paused-buffering") || !find(screen, "paused-buffering").visible })
    }

    function test_an_invitation_slides_in_over_a_film_watched_alone() {
        app.router.push("/play/7")
        tryVerify(function() { return topScreen() && topScreen().objectName === "PlayerScreen" && !app.frame.navigator.busy })
        var screen = topScreen()
        PlayerSessionTestHooks.live("invite", {
            id: "s9", seq: 1, status: "lobby", title_id: 2,
            title: { id: 2, name: "Lost", kind: "movie" },
            host: { id: 2, display_name: "Ana" },
            participants: [
                { user: { id: 2, display_name: "Ana" }, state: "joined" },
                { user: { id: 7, display_name: "Me" }, state: "invited" }
            ]
        })
        var card = null
        tryVerify(function() { card = find(screen, "invite-s9"); return card !== null && card.opacity === 1 })
        tryCompare(card, "shift", 0)
        var corner = card.mapToItem(screen, card.width, card.height)
        compare(corner.x, screen.width - 24)
        compare(corner.y, screen.height - 120)
    }

    function test_alone_the_floating_reactions_follow_the_replay_setting() {
        var layers = [true, false]
        for (var i = 0; i < layers.length; ++i) {
            PlayerSessionTestHooks.soloReactions(layers[i])
            app.router.push("/play/7")
            tryVerify(function() { return topScreen() && topScreen().objectName === "PlayerScreen" && !app.frame.navigator.busy })
            var screen = topScreen()
            verify(!screen.inSession)
            compare(find(screen, "layer-floats").visible, layers[i], "replay " + layers[i])
            // The toasts and the invitation card are there either way.
            verify(find(screen, "layer-toasts").visible)
            verify(find(screen, "layer-invite") !== null)
            app.router.pop()
            tryVerify(function() { return topScreen() !== screen && !app.frame.navigator.busy })
        }
    }

    function test_chat_bubbles_the_quick_composer_and_the_drawer() {
        var screen = openSession()
        var ana = {id: 2, display_name: "Ana"}
        PlayerSessionTestHooks.live("chat", {id: "m1", session_id: "s1", text: "<b>hi</b> & <img src=x>", user: ana})
        var bubble = null
        tryVerify(function() { bubble = find(screen, "bubble-m1"); return bubble !== null })
        // Typed markup stays the characters typed.
        compare(find(bubble, "emoji-text-plain").text, "<b>hi</b> & <img src=x>")
        compare(find(bubble, "emoji-text-plain").textFormat, Text.PlainText)
        PlayerSessionTestHooks.live("typing", {session_id: "s1", user_id: 2})
        var typing = null
        tryVerify(function() { typing = find(find(screen, "layer-chat"), "typing-indicator"); return typing && typing.visible })
        compare(find(typing, "typing-line").text, "Ana is typing")

        // Enter opens the quick composer with the focus in its field.
        keyClick(Qt.Key_Return)
        tryVerify(function() { return screen.sessionPart.chatOpen })
        var field = null
        tryVerify(function() { field = find(find(screen, "layer-chat"), "chat-field"); return field && field.activeFocus })
        verify(screen.sessionPart.typing, "the player's keys stay quiet while the field has the focus")
        keyClick(Qt.Key_O)
        keyClick(Qt.Key_K)
        keyClick(Qt.Key_Return)
        tryCompare(screen.sessionPart, "chatOpen", false)
        compare(PlayerSessionTestHooks.calls("chat_send"), 1)
        verify(!screen.sessionPart.typing)

        // The drawer: the whole thread, and Escape closes it.
        screen.sessionPart.openDrawer()
        var drawer = find(screen, "chat-drawer")
        tryVerify(function() { return drawer.visible && drawer.x + drawer.width <= screen.width + 1 })
        tryVerify(function() { return find(drawer, "history-m1") !== null && find(drawer, "history-sent-1") !== null })
        tryVerify(function() { return find(drawer, "chat-field").activeFocus })
        verify(!find(find(screen, "layer-chat"), "typing-indicator").visible, "no typing line under an open drawer")
        keyClick(Qt.Key_Escape)
        tryCompare(screen.sessionPart, "drawerOpen", false)
    }

    function test_the_intermission_card_has_the_chat_beside_it() {
        var screen = openSession()
        PlayerSessionTestHooks.intermission(120000)
        var panel = null
        tryVerify(function() { panel = find(screen, "chat-panel"); return panel !== null && panel.visible })
        var card = find(screen, "im-back")
        waitForRendering(panel)
        verify(panel.mapToItem(null, 0, 0).x > card.mapToItem(null, card.width, 0).x,
               "beside the card on a wide screen")
        mouseClick(find(panel, "chat-field"))
        tryVerify(function() { return screen.sessionPart.typing })
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !screen.sessionPart.typing })
    }

    function test_end_cards_run_their_steps_to_the_wrap_card() {
        PlayerSessionTestHooks.filmYear(1995)
        var screen = openSession()
        PlayerSessionTestHooks.complete()
        var flow = null
        tryVerify(function() { flow = find(screen, "end-flow"); return flow !== null && flow.visible })
        var label = find(flow, "step-label-0")
        compare(label.text, "1 of 2 · How was it?")
        tryVerify(function() { return find(flow, "end-step-rating") !== null })
        // While the user has to act the pill says Skip, unfilled, with the
        // seconds of the input phase.
        var next = find(flow, "end-next")
        verify(/^Skip · 4[0-5]$/.test(find(next, "end-next-text").text), find(next, "end-next-text").text)
        verify(!next.filled)
        verify(next.progress > 0.8 && next.progress <= 1)

        // Skip moves to the year step, which opens the guess card.
        mouseClick(next)
        tryVerify(function() { return find(flow, "step-label-1") !== null })
        compare(find(flow, "step-label-1").text, "2 of 2 · Guess the year")
        var card = null
        tryVerify(function() { card = find(find(flow, "end-step-year"), "guess-year-card"); return card !== null })
        tryVerify(function() { return find(card, "year-open") !== null })
        tryVerify(function() { return find(flow, "end-step-rating") === null })
        verify(/^Finish · 4[0-5]$/.test(find(next, "end-next-text").text))
        mouseClick(find(card, "year-up-3"))
        compare(card.year, 2001)
        mouseClick(find(card, "year-lock"))
        tryVerify(function() { return find(card, "year-waiting") !== null })
        compare(PlayerSessionTestHooks.calls("guess_year"), 1)
        compare(find(card, "year-mine").text, "2001")
        compare(find(card, "year-waiting-line").text, "Waiting for Ana…")
        // Waiting: the pill fills and counts the waiting phase's 25 s.
        tryVerify(function() { return next.filled })
        verify(/^Finish · 2[0-5]$/.test(find(next, "end-next-text").text))

        PlayerSessionTestHooks.live("year_reveal", {session_id: "s1", year: 1995,
            guesses: [{user: {id: 2, display_name: "Ana"}, year: 1994}, {user: {id: 1, display_name: "Me"}, year: 2001}],
            winner: {id: 2, display_name: "Ana"}, leaders: [2]})
        var headline = null
        tryVerify(function() { headline = find(card, "year-headline"); return headline !== null })
        compare(headline.text, "Ana wins · 1 year off")
        tryVerify(function() { return /^Finish · 1[0-2]$/.test(find(next, "end-next-text").text) })

        // Escape on the last step finishes for me alone.
        keyClick(Qt.Key_Escape)
        var wrap = null
        tryVerify(function() { wrap = find(screen, "wrap-card"); return wrap !== null && wrap.visible })
        compare(find(wrap, "wrap-text").text, "Thanks for watching together")
        compare(PlayerSessionTestHooks.calls("finale"), 0)
    }

    function test_done_closes_the_end_cards_for_everyone() {
        var screen = openSession()
        PlayerSessionTestHooks.complete()
        var flow = null
        tryVerify(function() { flow = find(screen, "end-flow"); return flow !== null && flow.visible })
        compare(find(flow, "step-label-0").text, "1 of 1 · How was it?")
        verify(/^Finish · 4[0-5]$/.test(find(flow, "end-next-text").text))
        mouseClick(find(flow, "end-done"))
        var wrap = null
        tryVerify(function() { wrap = find(screen, "wrap-card"); return wrap !== null && wrap.visible })
        verify(!flow.visible)
        compare(find(wrap, "wrap-text").text, "Thanks for watching together")
        tryVerify(function() { return PlayerSessionTestHooks.calls("finale") === 1 })
    }

    // The pointer rests where it pressed; the step's time still runs out,
    // and only moving it gives the step its full time again.
    function test_a_resting_pointer_leaves_the_step_time_running() {
        var screen = openSession()
        PlayerSessionTestHooks.complete()
        var flow = null
        tryVerify(function() { flow = find(screen, "end-flow"); return flow !== null && flow.visible })
        tryVerify(function() { return find(flow, "end-step-rating") !== null })
        var text = find(flow, "end-next-text")
        mouseMove(flow, flow.width / 2, flow.height / 2)
        tryVerify(function() { return /^Finish · 4[0-3]$/.test(text.text) }, 10000,
                  "the seconds count down under a still pointer: " + text.text)
        mouseMove(flow, flow.width / 2 + 30, flow.height / 2)
        tryVerify(function() { return text.text === "Finish · 45" })
    }

    function test_someone_elses_done_brings_the_wrap_card_with_their_name() {
        var screen = openSession()
        PlayerSessionTestHooks.live("finale", {session_id: "s1", action: "done", user: {id: 2, display_name: "<b>Ana</b>"}})
        var wrap = null
        tryVerify(function() { wrap = find(screen, "wrap-card"); return wrap !== null && wrap.visible })
        compare(find(wrap, "wrap-text").text, "<b>Ana</b> wrapped up the end cards")
        compare(find(wrap, "wrap-text").textFormat, Text.PlainText)
    }
}
