import QtQuick
import QtQuick.Controls
import Ombla

// The person detail as a modal dialog, at most 560 wide and 720 high; it
// goes away once closed.
Popup {
    id: sheet
    property var userId: 0
    // Opens the link dialog for a person's section.
    property var linkAction: null
    property Item host: null

    objectName: "person-sheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(560, parent ? parent.width - 48 : 560)
    height: Math.min(720, parent ? parent.height - 48 : 720)
    modal: true
    focus: true
    dim: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onClosed: Qt.callLater(function() { if (sheet) sheet.destroy() })

    contentItem: PersonDetail {
        userId: sheet.userId
        host: sheet.host
        onCloseWanted: sheet.close()
        onLinkWanted: function(first) {
            if (typeof sheet.linkAction === "function")
                sheet.linkAction(first)
        }
    }
}
