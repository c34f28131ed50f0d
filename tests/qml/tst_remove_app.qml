import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The removal dialog over the real uninstaller on a scratch support
// folder: the measured size, closing while it measures, a copy without an
// uninstaller, and a sign-in that cannot be cleared. The tile sits on a
// page that, as in the app, is there only while someone is signed in.
TestCase {
    id: tc
    name: "RemoveApp"
    width: 1000
    height: 800
    visible: true
    when: windowShown

    Component {
        id: sceneComponent
        UpdateOverlay {
            id: overlay
            width: tc.width
            height: tc.height
            readonly property Item page: pageLoader.item
            EntryWatch { id: auth; entry: "authProvider" }
            Loader {
                id: pageLoader
                active: auth.hasValue && auth.value.signedIn
                sourceComponent: RemoveAppTile { width: 600 }
            }
        }
    }

    property var scene: null

    function begin(tokenFails) {
        UpdateTestHooks.start(false, tokenFails)
        UpdateTestHooks.signIn("member")
        UpdateTestHooks.addDownload("Film", 4.2 * 1073741824)
        scene = sceneComponent.createObject(tc)
        verify(scene)
        tryVerify(function() { return scene.page !== null })
    }

    function cleanup() {
        if (scene) {
            if (scene.openPopup) {
                scene.openPopup.close()
                tryVerify(function() { return scene.openPopup === null })
            }
            scene.destroy()
            scene = null
            wait(0)
        }
        UpdateTestHooks.stop()
    }

    function open() {
        mouseClick(findChild(scene.page, "remove-app"))
        tryVerify(function() { return scene.openPopup !== null && scene.openPopup.opened })
        compare(scene.openPopup.objectName, "remove-app-dialog")
        return scene.openPopup
    }

    function child(dialog, key) {
        var item = findChild(dialog.contentItem, key)
        verify(item, key)
        return item
    }

    function test_size_once_measured() {
        begin(false)
        var dialog = open()
        verify(child(dialog, "remove-forget").checked)
        verify(!child(dialog, "remove-downloads").checked)
        tryCompare(child(dialog, "remove-downloads"), "text", "Also delete downloaded movies (4.2 GB)")
        // Everything it holds lies inside its panel.
        for (var key of ["remove-title", "remove-forget", "remove-downloads", "remove-cancel", "remove-confirm"]) {
            var item = child(dialog, key)
            var at = item.mapToItem(dialog.background, 0, 0)
            verify(at.x >= 0 && at.y >= 0 && at.x + item.width <= dialog.background.width
                   && at.y + item.height <= dialog.background.height, key)
        }
        verify(dialog.background.width >= 480)
    }

    function test_closing_while_measuring_changes_nothing() {
        begin(false)
        var first = open()
        first.close()
        tryVerify(function() { return scene.openPopup === null })
        // A second dialog's measurement finishing means the first one's has
        // too; it found its dialog gone and touched nothing.
        var second = open()
        tryCompare(child(second, "remove-downloads"), "text", "Also delete downloaded movies (4.2 GB)")
    }

    // Forgetting the device signs out, and the settings page goes; the
    // dialog stays to say how to finish and to quit.
    function test_no_uninstaller_then_quit() {
        begin(false)
        var dialog = open()
        mouseClick(child(dialog, "remove-confirm"))
        tryCompare(dialog.model, "outcome", "noUninstaller")
        compare(scene.page, null)
        verify(dialog.opened)
        compare(child(dialog, "remove-title").text, "Ombla data removed")
        verify(!UpdateTestHooks.supportExists())
        mouseClick(child(dialog, "remove-quit"))
        tryVerify(function() { return UpdateTestHooks.exits() === 1 })
    }

    function test_sign_in_that_stays_stops_removal() {
        begin(true)
        var dialog = open()
        mouseClick(child(dialog, "remove-confirm"))
        tryCompare(child(dialog, "remove-error"), "visible", true)
        compare(child(dialog, "remove-error").text,
                "Couldn't remove Ombla: the sign-in on this computer couldn't be cleared. Nothing was deleted.")
        verify(!dialog.model.busy)
        verify(dialog.opened)
        compare(child(dialog, "remove-confirm").label, "Remove Ombla")
        verify(UpdateTestHooks.supportExists())
    }
}
