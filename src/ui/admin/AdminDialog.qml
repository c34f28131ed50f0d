import QtQuick
import QtQuick.Controls
import Ombla

// The frame of the admin panel's modal dialogs: a heading, the content and
// a row of actions at the bottom right. ask(done) opens it and calls
// done(result) once it closed: the result given to finish(), or undefined
// when it was cancelled, dismissed with Escape or by a tap outside. A
// dialog made for one question goes away after answering it.
Popup {
    id: dialog
    property string heading: ""
    default property alias content: holder.data
    property alias actions: actionRow.data
    property real bodyWidth: 460
    // The content's height; -1 follows the content.
    property real bodyHeight: -1
    property bool destroyOnClose: false
    property var _done: null
    property var _result: undefined

    function ask(done) {
        _done = done
        _result = undefined
        open()
    }
    function finish(result) {
        _result = result
        close()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    dim: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onClosed: {
        var done = _done
        var result = _result
        _done = null
        if (typeof done === "function")
            done(result)
        if (destroyOnClose)
            Qt.callLater(function() { if (dialog) dialog.destroy() })
    }

    contentItem: Column {
        spacing: 16
        Text {
            objectName: "admin-dialog-heading"
            visible: dialog.heading !== ""
            width: dialog.bodyWidth
            text: dialog.heading
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 20
            font.weight: 800
        }
        Item {
            id: holder
            width: dialog.bodyWidth
            implicitHeight: dialog.bodyHeight >= 0 ? dialog.bodyHeight : childrenRect.height
            height: implicitHeight
        }
        Row {
            id: actionRow
            anchors.right: parent.right
            spacing: 10
        }
    }
}
