import QtQuick
import Ombla

// "Skip credits": an outlined button on a dark translucent fill that
// comes in over 400 ms.
Rectangle {
    id: root
    property var pressedAction: null
    // None gives "Skip credits".
    property var label: null
    readonly property string text: label ? label : "Skip credits"
    objectName: "skip-credits"
    width: row.width + 36
    height: 46
    radius: 6
    color: mouse.containsMouse ? "#CC202020" : "#99000000"
    border.color: "white"
    border.width: 1.5
    opacity: 0
    Component.onCompleted: opacity = 1
    Behavior on opacity { NumberAnimation { duration: 400 } }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        KitIcon { name: "skip_next"; size: 22; color: "white" }
        Text {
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
