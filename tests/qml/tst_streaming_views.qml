import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The streaming offer, test and start sheets on the virtual clock, over a
// scripted connection test.
TestCase {
    id: tc
    name: "StreamingViews"
    width: 1000
    height: 700
    visible: true
    when: windowShown

    Component {
        id: sceneComponent
        Item {
            width: tc.width
            height: tc.height
            property alias host: host
            StreamingPromptHost {
                id: host
                anchors.fill: parent
                navigatorContext: function() { return navigator }
                waitMs: 4000
                Item {
                    id: navigator
                    anchors.fill: parent
                }
            }
        }
    }
    Component {
        id: dialogComponent
        Dialog { modal: true; width: 200; height: 120; title: "Another dialog" }
    }

    property var scene: null

    function init() {
        StreamingTestHooks.start()
    }
    function cleanup() {
        if (scene) {
            if (scene.host.openSheet) {
                scene.host.openSheet.close()
                tryVerify(function() { return scene.host.openSheet === null })
            }
            scene.destroy()
            scene = null
        }
        wait(0)
        StreamingTestHooks.stop()
    }
    function makeScene() {
        scene = sceneComponent.createObject(tc)
        verify(scene)
        StreamingTestHooks.advance(0)
    }
    function waitSheet() {
        tryVerify(function() { return scene.host.openSheet !== null && scene.host.openSheet.opened })
        return scene.host.openSheet
    }
    function child(sheet, name) {
        var item = findChild(sheet.contentItem, name)
        verify(item, name)
        return item
    }
    function press(sheet, name) {
        var item = child(sheet, name)
        tryVerify(function() { return item.visible && item.width > 0 })
        mouseClick(item)
    }

    function test_offerFourSecondsAfterItIsDue() {
        makeScene()
        verify(StreamingTestHooks.due())
        StreamingTestHooks.advance(3999)
        compare(scene.host.openSheet, null)
        StreamingTestHooks.advance(1)
        var sheet = waitSheet()
        compare(child(sheet, "promptHeadline").text, "Want to see if you can stream?")
        verify(child(sheet, "promptNoThanks").visible)
        press(sheet, "promptLater")
        tryVerify(function() { return scene.host.openSheet === null })
        compare(StreamingTestHooks.prompt(), "later")
        // Shown once per run: no second offer even when it comes due again.
        StreamingTestHooks.advance(8 * 86400000)
        compare(scene.host.openSheet, null)
    }

    function test_neverInTvModeWhilePlayingOrDuringTheIntro() {
        StreamingTestHooks.setTvMode(true)
        makeScene()
        StreamingTestHooks.advance(4000)
        wait(50)
        compare(scene.host.openSheet, null)
        scene.destroy()
        StreamingTestHooks.setTvMode(false)

        StreamingTestHooks.setPlaying(true)
        makeScene()
        StreamingTestHooks.advance(4000)
        wait(50)
        compare(scene.host.openSheet, null)
        scene.destroy()
        StreamingTestHooks.setPlaying(false)

        StreamingTestHooks.setIntroBusy(true)
        makeScene()
        StreamingTestHooks.advance(8000)
        wait(50)
        compare(scene.host.openSheet, null)
        // The intro ending is a new occasion.
        StreamingTestHooks.setIntroBusy(false)
        StreamingTestHooks.advance(4000)
        waitSheet()
    }

    function test_overADialogItRetriesEveryFourSeconds() {
        makeScene()
        var dialog = dialogComponent.createObject(tc)
        dialog.open()
        tryVerify(function() { return dialog.opened })
        StreamingTestHooks.advance(4000)
        StreamingTestHooks.advance(4000)
        wait(50)
        compare(scene.host.openSheet, null)
        dialog.close()
        tryVerify(function() { return !dialog.visible })
        StreamingTestHooks.advance(4000)
        waitSheet()
        dialog.destroy()
    }

    function test_noThanksGoneAfterMaybeLater() {
        makeScene()
        scene.host.showPrompt()
        var sheet = waitSheet()
        press(sheet, "promptLater")
        tryVerify(function() { return scene.host.openSheet === null })
        compare(StreamingTestHooks.prompt(), "later")
        sheet = scene.host.showPrompt()
        sheet = waitSheet()
        verify(!child(sheet, "promptNoThanks").visible)
        press(sheet, "promptLater")
        tryVerify(function() { return scene.host.openSheet === null })
        compare(StreamingTestHooks.prompt(), "done")
    }

    function test_testChosenRunsTheTestInTheSameSheet() {
        makeScene()
        scene.host.showPrompt()
        var sheet = waitSheet()
        press(sheet, "promptTest")
        compare(StreamingTestHooks.prompt(), "done")
        tryVerify(function() { return StreamingTestHooks.runs() === 1 })
        compare(child(sheet, "progressHeadline").text, "Testing your connection")
        compare(child(sheet, "progressSpeed").text, "…")
        compare(child(sheet, "progressPhase").text, "Checking how quickly Ombla answers…")
        compare(child(sheet, "progressRing").value, 0.02)
        StreamingTestHooks.advance(2000)
        tryCompare(child(sheet, "progressSpeed"), "text", "9.5")
        compare(child(sheet, "progressPhase").text, "Downloading a test file from Ombla…")
        StreamingTestHooks.advance(3000)
        tryCompare(child(sheet, "resultHeadline"), "text", "You can stream here")
        // 20 M × 0.7 × 0.75 × 0.85 = 8.9 Mbit/s.
        compare(child(sheet, "resultReason").text, "About 8.9 Mbps at the slowest moments, with room to spare.")
        compare(child(sheet, "resultNumbers").text,
                "You: ~8.9 Mbps steady · Ombla server: ~100 Mbps upload · 4K movies need ~25 Mbps")
        compare(child(sheet, "resultClosing").text,
                "Streaming is on. Stream shows on titles your connection covers. Good for most 720p and lighter 1080p files.")
        press(sheet, "resultDone")
        tryVerify(function() { return scene.host.openSheet === null })
        compare(StreamingTestHooks.runs(), 1)
    }

    function test_failureOfferAnotherTry() {
        StreamingTestHooks.script(20000000, false, 429)
        makeScene()
        scene.host.showTest()
        var sheet = waitSheet()
        tryVerify(function() { return StreamingTestHooks.runs() === 1 })
        StreamingTestHooks.advance(5000)
        tryCompare(child(sheet, "errorHeadline"), "text", "A test just ran. Try again in a few seconds.")
        StreamingTestHooks.script(1000000, false, 0)
        press(sheet, "errorTryAgain")
        compare(StreamingTestHooks.runs(), 2)
        tryVerify(function() { return findChild(sheet.contentItem, "progressHeadline") !== null })
        StreamingTestHooks.advance(5000)
        tryCompare(child(sheet, "resultHeadline"), "text", "Downloading is the way to go here")
        compare(child(sheet, "resultClosing").text,
                "Streaming stays hidden, and downloads work as always. We'll check again quietly now and then.")
        press(sheet, "resultTestAgain")
        compare(StreamingTestHooks.runs(), 3)
    }

    function test_homeResultSummary() {
        StreamingTestHooks.script(1, true, 0)
        makeScene()
        scene.host.showTest()
        var sheet = waitSheet()
        tryVerify(function() { return StreamingTestHooks.runs() === 1 })
        StreamingTestHooks.advance(5000)
        tryCompare(child(sheet, "resultHeadline"), "text", "You can stream here")
        compare(child(sheet, "resultNumbers").text, "You: on the home network · 4K movies need ~25 Mbps")
        compare(child(sheet, "resultClosing").text, "Streaming is on. Look for Stream on any title while you're home.")
    }

    function test_backgroundNoteShowsForEightSeconds() {
        makeScene()
        scene.host.showTest()
        var sheet = waitSheet()
        tryVerify(function() { return StreamingTestHooks.runs() === 1 })
        StreamingTestHooks.advance(5000)
        tryCompare(child(sheet, "resultHeadline"), "text", "You can stream here")
        press(sheet, "resultDone")
        tryVerify(function() { return scene.host.openSheet === null })
        StreamingTestHooks.script(1000000, false, 0)
        StreamingTestHooks.backgroundTest()
        // A quiet test takes 3 s of the script's time.
        StreamingTestHooks.advance(3000)
        var notes = findChild(scene.host, "streamingNotes")
        tryVerify(function() { return notes.visible })
        compare(notes.text, "Streaming is hidden for now: your connection isn't fast enough at the moment. Downloads work as always, and we'll check again later.")
        StreamingTestHooks.advance(7999)
        verify(notes.visible)
        StreamingTestHooks.advance(1)
        tryVerify(function() { return !notes.visible })
    }

    QtObject {
        id: answerProbe
        property var given: []
        function give(v) { given = given.concat([v]) }
    }

    function test_startViewBeforeAnyEstimateAndDownloadInstead() {
        makeScene()
        answerProbe.given = []
        scene.host.openStart(42, 0, false, answerProbe)
        var sheet = waitSheet()
        StreamingTestHooks.advance(1000)
        compare(child(sheet, "startHeadline").text, "Getting ready…")
        compare(child(sheet, "startExplanation").text,
                "It's downloading in playback order and starts on its own once enough is saved to play without stopping. When it's done, it's a normal download.")
        press(sheet, "downloadInstead")
        tryVerify(function() { return scene.host.openSheet === null })
        compare(answerProbe.given, [false])

        scene.host.openStart(42, 0, true, answerProbe)
        sheet = waitSheet()
        compare(child(sheet, "startHeadline").text, "Starting in a few seconds")
        sheet.close()
        tryVerify(function() { return scene.host.openSheet === null })
        compare(answerProbe.given, [false, false])
    }
}
