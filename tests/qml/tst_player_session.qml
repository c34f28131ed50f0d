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
}
