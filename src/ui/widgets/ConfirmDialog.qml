import QtQuick
import QtQuick.Controls
import Ombla

// confirm(confirmLabel, message, title, cancelLabel, done): a modal
// question that calls done(true) only for the accent button; the cancel
// button, Escape and a tap outside all give done(false).
Popup {
    id: dialog
    property string title: ""
    property string message: ""
    property string confirmLabel: ""
    property string cancelLabel: "Cancel"
    property var _done: null
    property bool _chosen: false

    function confirm(confirmLabel_, message_, title_, cancelLabel_, done) {
        confirmLabel = confirmLabel_
        message = message_
        title = title_
        cancelLabel = cancelLabel_ ? cancelLabel_ : "Cancel"
        _done = done
        _chosen = false
        open()
    }
    function _finish(result) {
        _chosen = result
        close()
    }

    objectName: "confirm-dialog"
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
        _done = null
        if (typeof done === "function")
            done(_chosen)
    }

    contentItem: Column {
        spacing: 14
        Text {
            objectName: "confirm-title"
            text: dialog.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            font.weight: 800
        }
        Text {
            objectName: "confirm-message"
            width: Math.min(420, implicitWidth)
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 15
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            Button {
                objectName: "confirm-cancel"
                flat: true
                text: dialog.cancelLabel
                onClicked: dialog._finish(false)
            }
            AccentButton {
                objectName: "confirm-ok"
                compact: true
                label: dialog.confirmLabel
                action: function() { dialog._finish(true) }
            }
        }
    }
}
