import QtQuick
import Ombla

// One mood as a pill: emoji and label side by side; white when selected,
// lighter while the mouse is over it.
Rectangle {
    id: chip
    property string emoji: ""
    property string label: ""
    property bool selected: false
    signal tapped()

    readonly property bool hovered: mouse.containsMouse

    width: row.implicitWidth + 28
    height: 36
    radius: height / 2
    color: selected ? "white" : hovered ? "#33FFFFFF" : Qt.rgba(1, 1, 1, 0.1)
    border.color: selected ? "white" : "#40FFFFFF"
    border.width: 1
    scale: selected ? 1.05 : hovered ? 1.03 : 1.0
    Behavior on color { ColorAnimation { duration: 200 } }
    Behavior on border.color { ColorAnimation { duration: 200 } }
    Behavior on scale { NumberAnimation { duration: 160 } }
    Accessible.role: Accessible.Button
    Accessible.name: label

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Text {
            text: chip.emoji
            textFormat: Text.PlainText
            font.pixelSize: 16
        }
        Text {
            objectName: "mood-chip-label"
            text: chip.label
            textFormat: Text.PlainText
            color: chip.selected ? "black" : "white"
            font.pixelSize: 14
            font.weight: chip.selected ? Font.Bold : Font.Medium
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.tapped()
    }
}
