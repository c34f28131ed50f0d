import QtQuick
import QtQuick.Controls
import Ombla

// Asks before a step: ask(actionLabel, message, title, destructive, done)
// opens the dialog and calls done(true) only when the action button was
// pressed; Cancel, Escape and a tap outside all give done(false).
Popup {
    id: dialog
    property string title: ""
    property string message: ""
    property string actionLabel: ""
    property bool destructive: true
    property var _done: null
    property bool _chosen: false

    function ask(actionLabel_, message_, title_, destructive_, done) {
        actionLabel = actionLabel_
        message = message_
        title = title_
        destructive = destructive_ === undefined ? true : destructive_
        _done = done
        _chosen = false
        open()
    }
    function _finish(result) {
        _chosen = result
        close()
    }

    objectName: "confirm-action-dialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 420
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
            objectName: "confirm-action-title"
            width: dialog.availableWidth
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 20
            font.weight: 800
        }
        Text {
            objectName: "confirm-action-message"
            width: dialog.availableWidth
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
                text: "Cancel"
                onClicked: dialog._finish(false)
            }
            OmblaButton {
                objectName: "confirm-action"
                compact: true
                label: dialog.actionLabel
                fill: dialog.destructive ? "#FFFF5A5F" : "white"
                hoverFill: dialog.destructive ? "#FFE04E53" : "#FFD9D9D9"
                foreground: dialog.destructive ? "#FF0B0809" : "black"
                action: function() { dialog._finish(true) }
            }
        }
    }
}
