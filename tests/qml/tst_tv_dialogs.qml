import QtQuick
import QtTest
import Ombla
import OmblaTest

// The TV dialogs answered by keys and by focus, focus given back after.
TestCase {
    id: test
    name: "TvDialogs"
    when: windowShown
    visible: true
    width: 1920
    height: 1080

    TvFocusable { id: before; objectName: "before"; width: 100; height: 100 }
    TvDialogHost { id: host }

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
        if (item.contentItem && item.contentItem !== item)
            return find(item.contentItem, name)
        return null
    }
    function focusedName() {
        var item = test.Window.window.activeFocusItem
        while (item && item.objectName === "")
            item = item.parent
        return item ? item.objectName : ""
    }
    function init() {
        before.forceActiveFocus()
    }

    function test_chooseByFocusAndSelect() {
        TvTestHooks.choose(["One", "Two", "Three"])
        tryCompare(host, "visible", true)
        tryVerify(function() { return focusedName() === "tv-choice-0" })
        TvFocus.act(host, "down")
        compare(focusedName(), "tv-choice-1")
        TvFocus.act(host, "left")
        compare(focusedName(), "tv-choice-1", "focus stays inside the dialog")
        TvFocus.act(host, "select")
        tryCompare(TvTestHooks, "answer", "two")
        tryCompare(host, "visible", false)
        compare(focusedName(), "before", "focus goes back")
    }

    function test_confirmStartsOnNoAndEscapeCloses() {
        TvTestHooks.confirm("Leave TV mode?", "Leave")
        tryVerify(function() { return focusedName() === "tv-confirm-no" })
        compare(find(host, "tv-confirm-no").text, "Cancel")
        keyClick(Qt.Key_Return)
        TvFocus.act(host, "select")
        tryCompare(TvTestHooks, "answer", "no")
        TvTestHooks.confirm("Leave TV mode?", "Leave")
        tryVerify(function() { return focusedName() === "tv-confirm-no" })
        keyClick(Qt.Key_Escape)
        tryCompare(TvTestHooks, "answer", "no")
        TvTestHooks.confirm("Leave TV mode?", "Leave")
        tryVerify(function() { return focusedName() === "tv-confirm-no" })
        TvFocus.act(host, "left")
        compare(focusedName(), "tv-confirm-yes")
        TvFocus.act(host, "select")
        tryCompare(TvTestHooks, "answer", "yes")
    }

    function test_pinByKeysAndByFocus() {
        TvTestHooks.pin("Olive's PIN", "2580")
        tryVerify(function() { return focusedName() === "tv-pin-1" })
        keyClick(Qt.Key_1)
        keyClick(Qt.Key_2)
        compare(find(host, "tv-pin-dot-1").color, "#ffb53d")
        compare(find(host, "tv-pin-dot-2").color, Theme.slot(3))
        keyClick(Qt.Key_3)
        keyClick(Qt.Key_4)
        compare(find(host, "tv-pin-error").text, "That PIN isn't right.")
        // By focus: 2, 5, 8, 0 on the keypad.
        TvFocus.act(host, "right")
        compare(focusedName(), "tv-pin-2")
        TvFocus.act(host, "select")
        compare(find(host, "tv-pin-error").text, "")
        TvFocus.act(host, "down")
        TvFocus.act(host, "select")
        TvFocus.act(host, "down")
        TvFocus.act(host, "select")
        TvFocus.act(host, "down")
        compare(focusedName(), "tv-pin-0")
        TvFocus.act(host, "select")
        tryCompare(TvTestHooks, "answer", "2580")
        compare(focusedName(), "before")

        TvTestHooks.pin("Olive's PIN", "2580")
        tryVerify(function() { return focusedName() === "tv-pin-1" })
        keyClick(Qt.Key_Backspace)
        tryCompare(TvTestHooks, "answer", "none", 2000, "Backspace with nothing typed closes the pad")
    }
}
