import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The player screen in a watch-together session, through the app's router:
// the session menu of the control bar and the reaction tray.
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
}
