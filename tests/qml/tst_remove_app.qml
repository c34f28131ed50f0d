import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The removal dialog over the real uninstaller on a scratch support
// folder: the measured size, closing while it measures, a copy without an
// uninstaller, and a sign-in that cannot be cleared.
TestCase {
    id: tc
    name: "RemoveApp"
    width: 1000
    height: 800
    visible: true
    when: windowShown

    Component {
        id: tileComponent
        RemoveAppTile { width: 600 }
    }

    property var tile: null

    function begin(tokenFails) {
        UpdateTestHooks.start(false, tokenFails)
        UpdateTestHooks.signIn("member")
        UpdateTestHooks.addDownload("Film", 4.2 * 1073741824)
        tile = tileComponent.createObject(tc)
        verify(tile)
    }

    function cleanup() {
        if (tile) {
            if (tile.dialog) {
                tile.dialog.close()
                tryVerify(function() { return tile.dialog === null })
            }
            tile.destroy()
            tile = null
            wait(0)
        }
        UpdateTestHooks.stop()
    }

    function open() {
        mouseClick(findChild(tile, "remove-app"))
        tryVerify(function() { return tile.dialog !== null && tile.dialog.opened })
        return tile.dialog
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
    }

    function test_closing_while_measuring_changes_nothing() {
        begin(false)
        var first = open()
        first.close()
        tryVerify(function() { return tile.dialog === null })
        // A second dialog's measurement finishing means the first one's has
        // too; it found its dialog gone and touched nothing.
        var second = open()
        tryCompare(child(second, "remove-downloads"), "text", "Also delete downloaded movies (4.2 GB)")
    }

    function test_no_uninstaller_then_quit() {
        begin(false)
        var dialog = open()
        mouseClick(child(dialog, "remove-confirm"))
        tryCompare(dialog.model, "outcome", "noUninstaller")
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
