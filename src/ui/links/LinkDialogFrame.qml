import QtQuick
import QtQuick.Controls
import Ombla

// The modal frame both link dialogs share: 380 wide, closed by its Cancel
// action, Escape or a tap outside it.
Popup {
    id: frame
    property string title: ""
    default property alias content: body.data
    property alias actions: actionRow.data
    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 380
    modal: true
    focus: true
    visible: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 24
    onClosed: frame.dismissed()

    background: Rectangle {
        radius: 12
        color: Theme.data.dialog
    }
    Overlay.modal: Rectangle { color: "#99000000" }

    contentItem: Column {
        spacing: 16
        Text {
            width: parent.width
            text: frame.title
            color: "white"
            font.pixelSize: 20
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        Column {
            id: body
            width: parent.width
            spacing: 12
        }
        Row {
            id: actionRow
            anchors.right: parent.right
            spacing: 8
        }
    }
}
