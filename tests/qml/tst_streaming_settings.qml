import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The streaming block of the settings page on the virtual clock, inside
// the host of the streaming sheets: nothing without streaming, the block
// before any test, the test from its button and the rows, switches and
// explanation after it.
TestCase {
    id: tc
    name: "StreamingSettings"
    width: 1000
    height: 900
    visible: true
    when: windowShown

    Component {
        id: sceneComponent
        Item {
            width: tc.width
            height: tc.height
            property alias host: host
            property alias block: block
            StreamingPromptHost {
                id: host
                anchors.fill: parent
                navigatorContext: function() { return navigator }
                waitMs: 4000
                Item {
                    id: navigator
                    anchors.fill: parent
                    Flickable {
                        anchors.fill: parent
                        contentHeight: block.height
                        StreamingSettings { id: block; width: 700 }
                    }
                }
            }
        }
    }

    property var scene: null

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
    function item(name) {
        var found = findChild(scene.block, name)
        verify(found, name)
        return found
    }
    function lineOf(rowName) {
        return findChild(item(rowName), "network-line").text
    }

    function test_nothingWithoutStreaming() {
        StreamingTestHooks.startWithoutStreaming()
        makeScene()
        verify(!scene.block.visible)
        compare(scene.block.height, 0)
    }

    function test_beforeAnyTestThenAfterOne() {
        StreamingTestHooks.start()
        makeScene()
        verify(scene.block.visible)
        var button = item("streaming-test")
        compare(button.label, "Test")
        verify(lineOf("streaming-home").indexOf("Not tested") >= 0)
        verify(lineOf("streaming-away").indexOf("Not tested") >= 0)
        verify(!findChild(item("streaming-home"), "network-detail").visible)
        verify(!item("stream-when-possible").visible)
        verify(!item("background-tests").visible)
        verify(!findChild(item("how-we-decide"), "how-summary").visible)

        StreamingTestHooks.script(20000000, false, 0)
        mouseClick(button)
        tryVerify(function() { return scene.host.openSheet !== null })
        // The sheet starts the test right after it opens.
        tryVerify(function() { return StreamingTestHooks.runs() === 1 })
        StreamingTestHooks.advance(2500)
        StreamingTestHooks.advance(3000)
        tryCompare(button, "label", "Test again")
        scene.host.openSheet.close()
        tryVerify(function() { return scene.host.openSheet === null })
        verify(lineOf("streaming-away").indexOf("Can stream") >= 0)
        verify(lineOf("streaming-away").indexOf("(you are here)") >= 0)
        var detail = findChild(item("streaming-away"), "network-detail")
        verify(detail.visible)
        verify(detail.text.indexOf(" steady · tested just now") > 0, detail.text)
        verify(item("stream-when-possible").visible)
        verify(item("background-tests").visible)
        verify(findChild(item("how-we-decide"), "how-summary").visible)

        verify(findChild(item("stream-when-possible"), "switch").checked)
    }

    function test_howWeDecideFoldsOpen() {
        StreamingTestHooks.start()
        makeScene()
        var decide = item("how-we-decide")
        verify(!findChild(decide, "how-item-0"))
        mouseClick(findChild(decide, "how-header"))
        tryVerify(function() { return findChild(decide, "how-item-4") !== null })
        compare(findChild(findChild(decide, "how-item-4"), "how-text").text,
                "On Ombla's own network, streaming is always fine.")
        mouseClick(findChild(decide, "how-header"))
        tryVerify(function() { return findChild(decide, "how-item-0") === null })
    }

    function test_theSwitchesReachTheController() {
        StreamingTestHooks.start()
        makeScene()
        StreamingTestHooks.script(20000000, false, 0)
        StreamingTestHooks.backgroundTest()
        StreamingTestHooks.advance(5000)
        var row = item("stream-when-possible")
        tryVerify(function() { return row.visible })
        var toggle = findChild(row, "switch")
        verify(toggle.checked)
        // The block places a row it has just shown at its next polish; a
        // click before that lands where the row is not yet.
        waitForRendering(scene.block)

        mouseClick(toggle)
        tryVerify(function() { return !StreamingTestHooks.streamWhenPossible() })
        verify(!toggle.checked)
        verify(row.visible, "the switch stays while the gate is open")
        mouseClick(toggle)
        tryVerify(function() { return StreamingTestHooks.streamWhenPossible() })
        verify(toggle.checked)

        var background = findChild(item("background-tests"), "switch")
        compare(StreamingTestHooks.backgroundPref(), undefined)
        verify(background.checked, "on once a network passed")
        mouseClick(background)
        tryVerify(function() { return StreamingTestHooks.backgroundPref() === false })
        verify(!background.checked)
    }
}
