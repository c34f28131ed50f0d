import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The desktop control bar over a scripted player on the virtual clock:
// when it hides, what taps mean in narrow and wide windows, the seek bar's
// one seek per gesture, the volume icons, the track panel and the two
// popups.
TestCase {
    id: tc
    name: "PlayerControls"
    width: 1000
    height: 600
    visible: true
    when: windowShown

    Component {
        id: barComponent
        PlayerControls {
            id: bar
            property var calls: []
            playback: tc.player
            title: "Film"
            playPauseAction: function() { bar.calls.push("playPause") }
            skipAction: function(ms) { bar.calls.push("skip " + ms) }
            seekAction: function(ms) { bar.calls.push("seek " + ms) }
            toggleFullScreenAction: function() { bar.calls.push("fullScreen") }
            backAction: function() { bar.calls.push("back") }
        }
    }
    Component {
        id: menuItems
        QtObject {
            property var list: [{ icon: "people", label: "Chat", shortcut: "C", unread: true,
                                  onTap: function() {} }]
        }
    }

    property var player: null
    property var bar: null

    function init() {
        PlayerTestHooks.useClock()
        player = PlayerTestHooks.barePlayer()
    }
    function cleanup() {
        if (bar)
            bar.destroy()
        bar = null
        wait(0)
        PlayerTestHooks.stopClock()
        player = null
    }
    function make(width, extra) {
        var props = { width: width, height: 500 }
        for (var k in extra)
            props[k] = extra[k]
        bar = barComponent.createObject(tc, props)
        verify(bar)
        return bar
    }
    function state() { return bar.controlsState }
    function child(name) {
        var c = findChild(bar, name)
        verify(c, name)
        return c
    }
    function settle() {
        PlayerTestHooks.advance(0)
        wait(0)
    }

    function test_hidesThreeSecondsAfterPlayStartsButNeverWhilePaused() {
        PlayerTestHooks.setBare({ durationMs: 120000, playing: false })
        make(1000, {})
        PlayerTestHooks.advance(60000)
        verify(state().isVisible, "paused: stays")
        PlayerTestHooks.setBare({ playing: true })
        PlayerTestHooks.advance(2999)
        verify(state().isVisible)
        PlayerTestHooks.advance(1)
        verify(!state().isVisible, "3 s after playback started")
        verify(!child("player-bar").enabled, "hidden: no pointer input")
        PlayerTestHooks.setBare({ playing: false })
        verify(state().isVisible, "a pause shows it again")
    }

    function test_thePanelAndTheMenuKeepItWhilePlaying() {
        PlayerTestHooks.setBare({ durationMs: 120000, playing: true })
        make(1000, { togetherItems: menuItems.createObject(tc).list })
        state().togglePanel()
        PlayerTestHooks.advance(10000)
        verify(state().isVisible, "panel open")
        state().togglePanel()
        PlayerTestHooks.advance(3000)
        verify(!state().isVisible)
        state().toggleTogetherMenu()
        PlayerTestHooks.advance(10000)
        verify(state().isVisible, "menu open")
    }

    function test_widthsAndTaps_data() {
        return [
            { tag: "599", width: 599, volume: false, endsAt: false, narrow: true },
            { tag: "600", width: 600, volume: true, endsAt: false, narrow: false },
            { tag: "759", width: 759, volume: true, endsAt: false, narrow: false },
            { tag: "760", width: 760, volume: true, endsAt: true, narrow: false },
        ]
    }
    function test_widthsAndTaps(data) {
        PlayerTestHooks.setBare({ durationMs: 3600000, positionMs: 600000, playing: true })
        make(data.width, {})
        settle()
        compare(child("volume-control").visible, data.volume, "volume")
        compare(child("controls-ends-at").visible, data.endsAt, "ends at")
        var target = child("player-tap-target")
        mouseDoubleClickSequence(target, data.width * 0.75, 200)
        settle()
        mouseDoubleClickSequence(target, data.width * 0.25, 200)
        settle()
        PlayerTestHooks.advance(1000)
        if (data.narrow) {
            compare(bar.calls, ["skip 10000", "skip -10000"], "the halves")
            verify(state().isVisible)
            mouseClick(target, 100, 200)
            PlayerTestHooks.advance(300)
            verify(!state().isVisible, "a single tap hides a playing bar at once")
        } else {
            compare(bar.calls, ["fullScreen", "fullScreen"])
            mouseClick(target, 100, 200)
            PlayerTestHooks.advance(300)
            compare(bar.calls.length, 3)
            compare(bar.calls[2], "playPause")
        }
    }

    function seekOf(call) {
        verify(call.indexOf("seek ") === 0, call)
        return Number(call.substring(5))
    }
    function test_oneSeekPerDragAndPerClick() {
        PlayerTestHooks.setBare({ durationMs: 100000, positionMs: 0, playing: true })
        make(1000, {})
        settle()
        var scrub = child("scrubber")
        var w = scrub.width
        mouseClick(scrub, w * 0.5, 14)
        compare(bar.calls.length, 1)
        // Window coordinates are whole pixels: within a pixel of the middle.
        fuzzyCompare(seekOf(bar.calls[0]), 50000, 100000 / w + 1)
        PlayerTestHooks.advance(2000)
        var before = state().isVisible
        mousePress(scrub, w * 0.1, 14)
        for (var i = 2; i <= 8; ++i)
            mouseMove(scrub, w * i / 10, 14, -1, Qt.LeftButton)
        compare(bar.calls.length, 1, "nothing while dragging")
        fuzzyCompare(child("scrubber-played").width, w * 0.8, 1, "the thumb follows the drag")
        mouseRelease(scrub, w * 0.8, 14)
        compare(bar.calls.length, 2)
        fuzzyCompare(seekOf(bar.calls[1]), 80000, 100000 / w + 1)
        PlayerTestHooks.advance(2999)
        verify(state().isVisible, "the seek woke the bar")
        verify(before)
    }

    function test_aZeroDurationDrawsNothingAndNoBubble() {
        PlayerTestHooks.setBare({ durationMs: 0, positionMs: 5000 })
        make(1000, {})
        settle()
        var scrub = child("scrubber")
        mouseMove(scrub, scrub.width / 2, 14)
        compare(child("scrubber-played").width, 0)
        verify(!child("scrubber-bubble").visible)
        PlayerTestHooks.setBare({ durationMs: 60000 })
        mouseMove(scrub, scrub.width / 2 + 1, 14)
        verify(child("scrubber-bubble").visible, "with a duration the bubble shows")
    }

    function test_volumeIcons_data() {
        return [
            { tag: "49", volume: 49, muted: false, icon: "volume_down", tip: "Mute (M)" },
            { tag: "50", volume: 50, muted: false, icon: "volume_up", tip: "Mute (M)" },
            { tag: "muted", volume: 80, muted: true, icon: "volume_off", tip: "Unmute (M)" },
        ]
    }
    function test_volumeIcons(data) {
        PlayerTestHooks.setBare({ durationMs: 1000, volume: data.volume, muted: data.muted })
        make(1000, {})
        compare(child("volume-button").icon, data.icon)
        compare(child("volume-button").tooltip, data.tip)
    }

    function test_thePanelShowsDefaultWithoutAudioAndPicksStayOpen() {
        PlayerTestHooks.setBare({ durationMs: 1000, audio: 0, subtitles: 2 })
        var chosen = []
        make(1000, { tracksChosenAction: function(a, s) { chosen.push(a + "|" + s) } })
        mouseClick(child("controls-tracks"))
        verify(state().panelOpen)
        var panel = child("audio-subtitle-panel")
        verify(findChild(panel, "audio-default").visible)
        verify(!findChild(panel, "subtitle-default").visible)
        verify(!findChild(panel, "find-online").visible, "no online search yet")
        var rows = findChild(panel, "subtitle-rows")
        tryVerify(function() { return rows.count === 3 })
        mouseClick(rows.itemAtIndex(2))
        compare(PlayerTestHooks.barePicks(), ["sub:s2"])
        compare(chosen, ["|s2"])
        verify(state().panelOpen, "the panel stays open")
        mouseClick(child("player-tap-target"), 300, 200)
        PlayerTestHooks.advance(300)
        verify(!state().panelOpen, "a tap beside it closes it")
    }

    function test_theMenuClosesThePanelButThePanelOpensOverTheMenu() {
        PlayerTestHooks.setBare({ durationMs: 1000 })
        make(1000, { togetherItems: menuItems.createObject(tc).list })
        state().togglePanel()
        state().toggleTogetherMenu()
        verify(state().menuOpen)
        verify(!state().panelOpen, "opening the menu closed the panel")
        state().togglePanel()
        verify(state().menuOpen && state().panelOpen, "both open")
        var menu = child("together-menu-host")
        var panel = child("panel-host")
        verify(menu.item && panel.item)
        verify(panel.z > menu.z, "the panel on top")
        compare(panel.x + panel.width, menu.x + menu.width, "the same place")
        compare(panel.y + panel.height, menu.y + menu.height)
    }
}
