import QtQuick
import QtQuick.Controls
import QtTest
import Ombla

// The approval dialog as the settings entry opens it: the code field, the
// refusal of a code that is not six digits, and closing.
TestCase {
    id: tc
    name: "LinkDialogs"
    width: 800
    height: 600
    visible: true
    when: windowShown

    LinkDialogHost {
        id: host
        anchors.fill: parent
    }
    EntryWatch { id: links; entry: "linkDialogsProvider" }

    function find(objectName) {
        return findChildByName(Overlay.overlay, objectName)
    }
    function findChildByName(item, objectName) {
        if (!item)
            return null
        if (item.objectName === objectName && item.visible)
            return item
        var kids = item.children
        for (var i = 0; i < kids.length; ++i) {
            var found = findChildByName(kids[i], objectName)
            if (found)
                return found
        }
        if (item.contentItem && kids.indexOf(item.contentItem) < 0)
            return findChildByName(item.contentItem, objectName)
        return null
    }

    function test_approveDialogRefusesAShortCodeAndCloses() {
        links.holder.openApprove()
        tryVerify(function() { return links.value.dialogs.length === 1 })
        var field = null
        tryVerify(function() { field = find("link-code"); return field !== null })
        compare(field.placeholderText, "123456")
        compare(field.maximumLength, 6)
        var next = find("link-next")
        verify(next)
        compare(next.label, "Next")
        verify(next.active)

        field.forceActiveFocus()
        keyClick(Qt.Key_1); keyClick(Qt.Key_2); keyClick(Qt.Key_3); keyClick(Qt.Key_4); keyClick(Qt.Key_5)
        compare(links.value.dialogs[0].flow.code, "12345")
        next.action()
        var error = null
        tryVerify(function() { error = find("link-approve-error"); return error !== null })
        compare(error.text, "That code isn't right, or it ran out.")
        compare(String(error.color), "#ff5a5f")

        find("link-cancel").action()
        tryVerify(function() { return links.value.dialogs.length === 0 })
    }
}
