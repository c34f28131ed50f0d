import QtQuick
import QtTest
import Ombla
import OmblaTest

TestCase {
    id: tc
    name: "PhoneRemote"
    width: 390
    height: 844
    visible: true
    when: windowShown

    Component {
        id: screenComponent
        PhoneRemoteScreen { width: 390; height: 780 }
    }

    readonly property var den: ({ pairingId: 11, deviceId: 1, name: "Den", online: false })
    readonly property var loft: ({ pairingId: 12, deviceId: 2, name: "Loft", online: true })

    function cleanup() {
        RemoteTestHooks.stop()
    }

    function findByName(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children
        for (var i = 0; i < kids.length; ++i) {
            var found = findByName(kids[i], name)
            if (found)
                return found
        }
        return null
    }
    function open(tvs) {
        RemoteTestHooks.start(tvs)
        var screen = createTemporaryObject(screenComponent, tc)
        if (tvs.length > 0)
            tryVerify(function() { return findByName(screen, "remote-touchpad") !== null })
        else
            tryVerify(function() { return findByName(screen, "remote-code") !== null })
        waitForRendering(screen)
        return screen
    }
    function navs() {
        return RemoteTestHooks.commands().map(function(c) {
            return c.command.action === "nav" ? c.command.dir : c.command.action
        })
    }

    // Touches on the pad at its own coordinates, `ms` apart on the virtual clock.
    function drag(pad, points, ms) {
        var touch = touchEvent(pad)
        touch.press(0, pad, points[0].x, points[0].y).commit()
        for (var i = 1; i < points.length; ++i) {
            RemoteTestHooks.advance(ms)
            touch.move(0, pad, points[i].x, points[i].y).commit()
        }
        RemoteTestHooks.advance(ms)
        var last = points[points.length - 1]
        touch.release(0, pad, last.x, last.y).commit()
    }

    function test_touchpad_data() {
        return [
            // The first point is the press; 8 px from it the drag begins with all of it.
            { tag: "100 px right at once", points: [{x: 100, y: 150}, {x: 200, y: 150}], ms: 16,
              sent: ["right", "right"] },
            { tag: "short, then down", points: [{x: 100, y: 100}, {x: 120, y: 130}, {x: 125, y: 140}], ms: 16,
              sent: ["down"] },
            { tag: "equal parts are vertical", points: [{x: 100, y: 100}, {x: 140, y: 60}], ms: 16,
              sent: ["up"] },
            { tag: "30 px flick left at 500 px/s", points: [{x: 200, y: 150}, {x: 190, y: 150}, {x: 180, y: 150}, {x: 170, y: 150}], ms: 15,
              sent: ["left"] },
            { tag: "slow short drag", points: [{x: 200, y: 150}, {x: 190, y: 150}, {x: 180, y: 150}, {x: 170, y: 150}], ms: 60,
              sent: [] },
            { tag: "a stepped drag sends nothing at release", points: [{x: 50, y: 150}, {x: 100, y: 150}, {x: 300, y: 150}], ms: 5,
              sent: ["right", "right", "right", "right", "right"] },
            { tag: "tap", points: [{x: 150, y: 150}], ms: 16, sent: ["select"] },
        ]
    }
    function test_touchpad(data) {
        var screen = open([loft])
        var pad = findByName(screen, "remote-touchpad")
        compare(pad.iconName, "touch_app")
        drag(pad, data.points, data.ms)
        RemoteTestHooks.advance(0)
        compare(navs(), data.sent)
        if (data.sent.length > 0)
            compare(pad.iconName, ({ "right": "arrow_forward", "down": "arrow_downward", "up": "arrow_upward",
                                     "left": "arrow_back", "select": "radio_button_checked" })[data.sent[data.sent.length - 1]])
        if (data.sent.length > 0)
            compare(RemoteTestHooks.commands()[0].tv, 2)
    }

    function test_buttonsMode() {
        var screen = open([loft])
        mouseClick(findByName(screen, "remote-mode-buttons"))
        tryVerify(function() { return findByName(screen, "remote-up").visible })
        verify(!findByName(screen, "remote-touchpad").visible)
        mouseClick(findByName(screen, "remote-select"))
        mouseClick(findByName(screen, "remote-left"))
        mouseClick(findByName(screen, "remote-back"))
        mouseClick(findByName(screen, "remote-home"))
        mouseClick(findByName(screen, "remote-playpause"))
        compare(navs(), ["select", "left", "back", "home", "toggle"])
    }

    function test_typeSheetWaitsThenSubmitsOnce() {
        var screen = open([loft])
        mouseClick(findByName(screen, "remote-keyboard"))
        // The sheet lives in the window's overlay.
        var sheet = screen.typeSheet
        tryVerify(function() { return sheet.opened })
        var field = sheet.field
        tryVerify(function() { return field.activeFocus })
        keyClick(Qt.Key_D)
        keyClick(Qt.Key_U)
        keyClick(Qt.Key_N)
        RemoteTestHooks.advance(249)
        compare(RemoteTestHooks.commands().length, 0)
        RemoteTestHooks.advance(1)
        compare(RemoteTestHooks.commands().map(function(c) { return c.command }), [{ action: "text", value: "dun" }])
        keyClick(Qt.Key_E)
        keyClick(Qt.Key_Return)
        compare(RemoteTestHooks.commands().length, 2)
        compare(RemoteTestHooks.commands()[1].command, { action: "text", value: "dune" })
        tryCompare(sheet, "opened", false)
        RemoteTestHooks.advance(1000)
        compare(RemoteTestHooks.commands().length, 2)
    }

    function test_pairingNeedsSixDigitsAndSendsThemAsTyped() {
        var screen = open([])
        var field = findByName(screen, "remote-code")
        var pair = findByName(screen, "remote-pair")
        RemoteTestHooks.answerPairing(loft, 0)
        field.text = "12 345"
        mouseClick(pair)
        tryCompare(findByName(screen, "remote-error"), "text", "Enter the 6 digits the TV shows.")
        compare(RemoteTestHooks.pairCodes(), [])
        compare(field.text, "12 345")
        field.text = "123 456"
        mouseClick(pair)
        tryVerify(function() { return RemoteTestHooks.pairCodes().length === 1 })
        compare(RemoteTestHooks.pairCodes(), ["123 456"])
    }

    // Laid out for a phone: a wide window centres the pairing and the pad
    // at a phone's width instead of stretching them across.
    function test_aWideWindowCentresTheRemote() {
        var cases = [{ tvs: [], name: "remote-pair" }, { tvs: [loft], name: "remote-touchpad" }]
        for (var i = 0; i < cases.length; ++i) {
            var screen = open(cases[i].tvs)
            var item = findByName(screen, cases[i].name)
            compare(item.mapToItem(screen, 0, 0).x, cases[i].tvs.length ? 16 : 20, "a phone's margins")
            screen.width = 1440
            tryVerify(function() { return item.width <= 520 }, 5000, cases[i].name + " stretched")
            var centre = item.mapToItem(screen, item.width / 2, 0).x
            verify(Math.abs(centre - 720) < 1, cases[i].name + " centred, not at " + centre)
            RemoteTestHooks.stop()
        }
    }

    function test_pickerChoosesAndMarksTheTvsOff_data() {
        return [
            { tag: "an online one first", tvs: [den, loft], selected: "remote-tv-2" },
            { tag: "else the first", tvs: [den, { pairingId: 13, deviceId: 3, name: "Attic", online: false }], selected: "remote-tv-1" },
        ]
    }
    function test_pickerChoosesAndMarksTheTvsOff(data) {
        var screen = open(data.tvs)
        var chip = findByName(screen, data.selected)
        tryVerify(function() { return chip.selected })
        var list = findByName(screen, "remote-tvs")
        compare(list.model[0].label, "Den (off)")
        // Another TV chosen: the panel waits until that TV reports.
        RemoteTestHooks.live("remote_state", { tv: { device_id: 2 }, now_playing: { title: "Dune" }, duration_s: 100 })
        mouseClick(findByName(screen, "remote-tv-1"))
        tryCompare(findByName(screen, "remote-status-line"), "text", "Waiting to hear from the TV\u2026")
    }

    function test_unpairingTheChosenTvSendsToTheShownOne() {
        var screen = open([den, loft])
        mouseClick(findByName(screen, "remote-tv-1"))
        tryVerify(function() { return findByName(screen, "remote-tv-1").selected })
        screen.remoteState.unpair()
        RemoteTestHooks.setTvs([loft])
        tryVerify(function() { return findByName(screen, "remote-tv-2") !== null && findByName(screen, "remote-tv-2").selected })
        screen.nav("up")
        tryVerify(function() { return RemoteTestHooks.commands().length > 0 })
        compare(RemoteTestHooks.commands()[0].tv, 2)
    }

    function test_errorStaysUntilFourSecondsAfterTheLastFailure() {
        var screen = open([loft])
        RemoteTestHooks.setDelivered(false)
        screen.nav("up")
        var error = findByName(screen, "remote-error")
        tryCompare(error, "visible", true)
        compare(error.text, "The TV is off or not in TV mode right now.")
        RemoteTestHooks.advance(3000)
        screen.nav("up")
        RemoteTestHooks.advance(3999)
        verify(error.visible, "still shown 7 s after the first failure")
        RemoteTestHooks.advance(1)
        tryCompare(error, "visible", false)
        // A delivered command clears a shown error at once.
        screen.nav("down")
        tryCompare(error, "visible", true)
        RemoteTestHooks.setDelivered(true)
        screen.nav("down")
        tryCompare(error, "visible", false)
    }

    function test_aReportDuringADragDoesNotMoveTheThumb() {
        var screen = open([loft])
        RemoteTestHooks.live("remote_state", { tv: { device_id: 2 }, now_playing: { title: "Dune" },
                                               position_s: 100, duration_s: 1000, paused: false })
        var seek = findByName(screen, "remote-seek")
        tryCompare(seek, "value", 100)
        waitForRendering(screen)
        mousePress(seek, seek.width * 0.1, seek.height / 2)
        mouseMove(seek, seek.width * 0.5, seek.height / 2)
        var held = seek.value
        verify(held > 400, "the thumb follows the finger: " + held)
        RemoteTestHooks.live("remote_state", { tv: { device_id: 2 }, now_playing: { title: "Dune" },
                                               position_s: 110, duration_s: 1000, paused: false })
        compare(seek.value, held)
        mouseRelease(seek, seek.width * 0.5, seek.height / 2)
        tryVerify(function() { return RemoteTestHooks.commands().length === 1 })
        var sent = RemoteTestHooks.commands()[0].command
        compare(sent.action, "seek")
        compare(sent.position_s, held)
        tryCompare(seek, "value", 110)
    }

    function test_trackChooserMarksTheCurrentAndSendsOnlyAChoice() {
        var screen = open([loft])
        RemoteTestHooks.live("remote_state", { tv: { device_id: 2 }, now_playing: { title: "Dune" }, duration_s: 10,
                                               tracks: { audio: [{ id: 1, label: "English" }, { id: 2, label: "French" }],
                                                         audio_id: "2", sub: [] } })
        tryCompare(findByName(screen, "remote-now-title"), "text", "Dune")
        // The column lays the grown panel out on its next frame.
        waitForRendering(screen)
        mouseClick(findByName(screen, "remote-subtitles"))
        compare(JSON.stringify(RemoteTestHooks.commands().map(function(c) { return c.command })),
                JSON.stringify([{ action: "track", kind: "sub" }]))
        mouseClick(findByName(screen, "remote-audio"))
        var sheet = findByName(screen, "now-on-tv").trackSheet
        tryCompare(sheet, "opened", true)
        tryVerify(function() { return findByName(sheet.contentItem, "remote-track-2") !== null })
        verify(findByName(sheet.contentItem, "remote-track-2").current)
        verify(!findByName(sheet.contentItem, "remote-track-1").current)
        sheet.close()
        tryCompare(sheet, "opened", false)
        compare(RemoteTestHooks.commands().length, 1)
        mouseClick(findByName(screen, "remote-audio"))
        tryCompare(sheet, "opened", true)
        waitForRendering(sheet.contentItem)
        mouseClick(findByName(sheet.contentItem, "remote-track-1"))
        tryCompare(sheet, "opened", false)
        compare(RemoteTestHooks.commands()[1].command, { action: "track", kind: "audio", value: "1" })
    }
}
