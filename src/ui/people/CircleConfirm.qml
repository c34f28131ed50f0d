import QtQuick
import QtQuick.Controls
import Ombla

// ask(title, message, actionLabel, done): leaving or deleting a circle;
// done(true) only for the filled action button, "Cancel" and dismissing
// give done(false).
Popup {
    id: dialog
    property string title: ""
    property string message: ""
    property string actionLabel: ""
    property var _done: null
    property bool _chosen: false

    function ask(title_, message_, actionLabel_, done) {
        title = title_
        message = message_
        actionLabel = actionLabel_
        _done = done
        _chosen = false
        open()
    }

    objectName: "circle-confirm"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 400
    modal: true
    focus: true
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
            width: dialog.availableWidth
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 20
            font.weight: 800
        }
        Text {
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
                objectName: "circle-confirm-cancel"
                flat: true
                text: "Cancel"
                onClicked: dialog.close()
            }
            PrimaryButton {
                objectName: "confirm"
                compact: true
                label: dialog.actionLabel
                action: function() { dialog._chosen = true; dialog.close() }
            }
        }
    }
}
