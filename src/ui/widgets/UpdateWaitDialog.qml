import QtQuick
import QtQuick.Controls
import Ombla

// Why the restart into a ready update waits, with the install on quit as
// the way out; opened by the restart action while a restart is blocked.
Popup {
    id: dialog
    objectName: "update-wait-dialog"
    anchors.centerIn: Overlay.overlay
    width: 460
    modal: true
    dim: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }

    UpdateNoticeState { id: model }

    contentItem: Column {
        padding: 24
        spacing: 14
        Rectangle {
            width: 44
            height: 44
            radius: 22
            color: "#336FF0D2"
            KitIcon { anchors.centerIn: parent; name: "pause"; size: 24; color: "#FF6FF0D2" }
        }
        Text {
            objectName: "update-wait-title"
            width: dialog.width - 48
            text: model.waitTitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 21
            font.weight: 800
        }
        Text {
            objectName: "update-wait-body"
            width: dialog.width - 48
            text: model.waitBody
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 15
        }
        Item {
            width: dialog.width - 48
            height: buttons.height
            Row {
                id: buttons
                anchors.right: parent.right
                spacing: 10
                SecondaryButton {
                    objectName: "update-wait-later"
                    compact: true
                    label: "Later"
                    action: function() { dialog.close() }
                }
                AccentButton {
                    objectName: "update-wait-install-on-quit"
                    compact: true
                    label: "Install when I quit"
                    action: function() {
                        model.setInstallOnQuit(true)
                        dialog.close()
                    }
                }
            }
        }
    }
}
