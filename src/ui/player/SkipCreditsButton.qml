import QtQuick
import Ombla

// "Skip credits": an outlined button on a dark translucent fill that comes
// in from the right over 400 ms.
Rectangle {
    id: root
    property var pressedAction: null
    // None gives "Skip credits".
    property var label: null
    readonly property string text: label ? label : "Skip credits"
    objectName: "skip-credits"
    width: row.width + 36
    height: 46
    radius: 8
    color: "#B3000000"
    border.color: "#B3FFFFFF"
    border.width: 1.5
    opacity: 0
    transform: Translate { id: slide; x: 24 }
    ParallelAnimation {
        running: true
        NumberAnimation { target: root; property: "opacity"; from: 0; to: 1; duration: 400; easing.type: Easing.OutCubic }
        NumberAnimation { target: slide; property: "x"; from: 24; to: 0; duration: 400; easing.type: Easing.OutCubic }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        KitIcon { name: "skip_next"; size: 22; color: "white" }
        Text {
            objectName: "skip-credits-label"
            text: root.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 16
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (typeof root.pressedAction === "function") root.pressedAction()
    }
}
