import QtQuick
import QtQuick.Controls
import Ombla

// Asks for an optional note before the logs go to the server's owner.
// `sendWanted` carries the note without surrounding blanks; any other way
// of closing sends nothing.
Popup {
    id: dialog
    signal sendWanted(string note)

    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: 440
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 12; color: "#FF1E181A" }
    onOpened: note.forceActiveFocus()

    contentItem: Column {
        spacing: 14
        Label {
            text: "Send to server owner"
            color: "#FFF4EEEB"
            font.pixelSize: 20
            font.weight: 700
        }
        Label {
            width: parent.width
            text: "The last week of Ombla's logs goes to the person who runs your server, with the app version and your time zone. No passwords, names or titles."
            color: "#FF9C928D"
            wrapMode: Text.Wrap
        }
        TextArea {
            id: note
            objectName: "diag-note"
            width: parent.width
            height: Math.max(implicitHeight, 3 * font.pixelSize * 1.5)
            placeholderText: "What happened? (optional)"
            wrapMode: TextEdit.Wrap
            onTextChanged: if (length > 1000) remove(1000, length)
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            SecondaryButton {
                label: "Cancel"
                compact: true
                action: function() { dialog.close() }
            }
            AccentButton {
                objectName: "diag-send-confirm"
                label: "Send"
                compact: true
                action: function() {
                    const text = note.text.trim()
                    dialog.close()
                    dialog.sendWanted(text)
                }
            }
        }
    }
}
