import QtQuick
import QtQuick.Controls
import Ombla

// Asks what to remove, then hands the removal to the uninstall service;
// without an uninstaller it says how to finish by hand.
Popup {
    id: dialog
    objectName: "remove-app-dialog"
    readonly property alias model: model
    readonly property bool done: model.outcome === "noUninstaller" || model.outcome === "dragToTrash"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    padding: 24
    // The content is 480 wide; a popup sizes its content to fit itself, so
    // the width is set here, not on the column.
    width: 480 + 2 * padding
    // Once the data is gone the only way on is to quit.
    closePolicy: model.busy || done ? Popup.NoAutoClose : Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }

    RemoveAppState { id: model }

    contentItem: Column {
        spacing: 14
        Label {
            objectName: "remove-title"
            width: parent.width
            text: dialog.done ? "Ombla data removed" : "Remove Ombla from this computer?"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 20
            font.weight: 700
        }
        Label {
            visible: dialog.done
            width: parent.width
            text: "Your Ombla data is gone. This copy has no uninstaller, so delete the app folder to finish."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
        }
        Column {
            visible: !dialog.done
            width: parent.width
            spacing: 6
            CheckBox {
                objectName: "remove-forget"
                text: "Sign out and forget this computer"
                checked: model.forget
                enabled: !model.busy
                onToggled: model.forget = checked
            }
            Label { x: 40; text: "It shows as \"Removed\" in the device list."; textFormat: Text.PlainText; color: "#FF9C928D"; font.pixelSize: 13 }
            CheckBox {
                text: "Delete app data"
                checked: true
                enabled: false
            }
            Label { x: 40; text: "Settings, sign-in, caches and updates."; textFormat: Text.PlainText; color: "#FF9C928D"; font.pixelSize: 13 }
            CheckBox {
                objectName: "remove-downloads"
                text: model.downloadsLabel
                checked: model.deleteDownloads
                enabled: !model.busy
                onToggled: model.deleteDownloads = checked
            }
            Label {
                x: 40
                width: parent.width - 40
                text: model.downloadsNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FF9C928D"
                font.pixelSize: 13
            }
            Label {
                topPadding: 8
                width: parent.width
                text: "Then the Ombla uninstaller runs and the app closes."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
            }
            Label {
                objectName: "remove-error"
                visible: model.error.length > 0
                width: parent.width
                text: model.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFFF5A5F"
            }
        }
        Item {
            width: parent.width
            height: actions.height
            Row {
                id: actions
                anchors.right: parent.right
                spacing: 10
                SecondaryButton {
                    objectName: "remove-cancel"
                    visible: !dialog.done
                    compact: true
                    label: "Cancel"
                    action: model.busy ? null : function() { dialog.close() }
                }
                OmblaButton {
                    objectName: "remove-confirm"
                    visible: !dialog.done
                    compact: true
                    fill: "#FFFF5A5F"
                    hoverFill: "#FFE04B50"
                    foreground: "white"
                    label: model.busy ? "Removing…" : "Remove Ombla"
                    action: model.busy ? null : function() { model.remove() }
                }
                AccentButton {
                    objectName: "remove-quit"
                    visible: dialog.done
                    compact: true
                    label: "Quit Ombla"
                    action: function() { model.quit() }
                }
            }
        }
    }
}
