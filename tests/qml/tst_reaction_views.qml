import QtQuick
import QtTest
import Ombla

// The reaction views a session player shows: the tray's buttons and what
// they hand on, and the soundboard panel's sounds, stars and airhorn rule
// against the app's own built-in packs and the soundboard preferences.
TestCase {
    id: tc
    name: "ReactionViews"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    property var reacted: []
    property var picked: []
    property var played: []

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name && item.visible)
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
        tryVerify(function() { return find(root, name) !== null }, 5000, "no " + name)
        return find(root, name)
    }

    Component {
        id: trayComponent
        ReactionTray {
            x: 400
            y: 400
            onReact: function(emoji) { tc.reacted.push(emoji) }
            onPickBig: function(kind) { tc.picked.push(kind) }
        }
    }
    Component {
        id: gridComponent
        SoundboardGrid {
            x: 400
            y: 100
            onPlay: function(id) { tc.played.push(id) }
        }
    }
    EntryWatch { id: prefs; entry: "soundboardPrefsProvider" }
    Component { id: controlsComponent; ReactionControlsButton { titleId: 12 } }
    Component { id: tileComponent; ClearAllReactionsTile { width: 600 } }

    function init() {
        reacted = []
        picked = []
        played = []
    }

    function test_tray_numbers_its_emoji_and_hands_on_presses() {
        var emoji = ["🔥", "😂", "😮", "😍", "👏", "😢", "🎉", ":wave:"]
        var tray = createTemporaryObject(trayComponent, tc, { emoji: emoji })
        tryCompare(tray, "c", 1, 3000)
        for (var i = 0; i < 8; ++i)
            verify(find(tray, "tray-" + i) !== null, "button " + i)
        mouseClick(shown(tray, "tray-2"))
        mouseClick(shown(tray, "tray-7"))
        compare(tc.reacted, ["😮", ":wave:"], "a pack token goes as its text")
        mouseClick(shown(tray, "big-hearts"))
        compare(tc.picked, ["hearts"])
        verify(find(tray, "big-confetti") !== null && find(tray, "big-spotlight") !== null)
    }

    function test_tray_rows_without_big_buttons_or_without_emoji() {
        var plain = createTemporaryObject(trayComponent, tc, { emoji: ["🔥"], bigButtons: false })
        tryCompare(plain, "c", 1, 3000)
        verify(find(plain, "tray-0") !== null)
        compare(find(plain, "big-reactions"), null)
        var bigOnly = createTemporaryObject(trayComponent, tc, { emoji: [] })
        tryCompare(bigOnly, "c", 1, 3000)
        compare(find(bigOnly, "tray-0"), null)
        verify(find(bigOnly, "big-reactions") !== null)
    }

    function test_soundboard_plays_on_press_and_stars_on_right_click() {
        var grid = createTemporaryObject(gridComponent, tc)
        var chime = shown(grid, "sound-std:sad_trombone")
        mouseClick(chime)
        compare(tc.played, ["std:sad_trombone"])
        mouseClick(chime, chime.width / 2, chime.height / 2, Qt.RightButton)
        tryVerify(function() { return find(shown(grid, "sound-std:sad_trombone"), "sound-star") !== null })
        compare(tc.played, ["std:sad_trombone"], "a right-click never plays")
        verify(prefs.value.favourites.indexOf("std:sad_trombone") >= 0)
        mouseClick(shown(grid, "sound-std:sad_trombone"), 10, 10, Qt.RightButton)
        tryVerify(function() { return find(shown(grid, "sound-std:sad_trombone"), "sound-star") === null })
    }

    function test_the_airhorn_shows_only_when_wanted_also_in_recents() {
        prefs.holder.setAirhorn(false)
        prefs.holder.used("std:airhorn")
        var grid = createTemporaryObject(gridComponent, tc)
        shown(grid, "sound-std:sad_trombone")
        compare(find(grid, "sound-std:airhorn"), null)
        compare(find(grid, "recent-sound-std:airhorn"), null)
        prefs.holder.setAirhorn(true)
        shown(grid, "sound-std:airhorn")
        shown(grid, "recent-sound-std:airhorn")
        prefs.holder.setAirhorn(false)
    }

    function test_the_mute_button_and_the_muted_note() {
        var grid = createTemporaryObject(gridComponent, tc)
        prefs.holder.setMode("on")
        compare(find(grid, "soundboard-muted-note"), null)
        mouseClick(shown(grid, "soundboard-mute"))
        tryVerify(function() { return prefs.value.muted === true })
        shown(grid, "soundboard-muted-note")
        prefs.holder.setMode("favourites")
        tryVerify(function() { return prefs.value.muted === false })
        tryVerify(function() { return find(grid, "soundboard-muted-note") === null })
        prefs.holder.setMode("off")
        shown(grid, "soundboard-muted-note")
        prefs.holder.setMode("on")
    }

    // This test's user has no server that can clear reactions.
    function test_without_clearing_on_the_server_neither_control_takes_space() {
        var button = createTemporaryObject(controlsComponent, tc)
        var tile = createTemporaryObject(tileComponent, tc)
        waitForRendering(tc)
        verify(!button.visible)
        compare(button.width, 0)
        verify(!tile.visible)
        compare(tile.implicitHeight, 0)
    }
}
