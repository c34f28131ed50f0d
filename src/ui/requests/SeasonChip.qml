import QtQuick
import Ombla

// One choice of the season picker: a circle mark, the label and its line.
Rectangle {
    id: chip
    property string label: ""
    property string line: ""
    property bool selected: false
    signal clicked()

    implicitWidth: Math.max(120, body.implicitWidth + 28)
    implicitHeight: body.implicitHeight + 20
    radius: 10
    color: selected ? "white" : (mouse.containsMouse ? "#FF3A3335" : "#FF241F21")
    border.color: selected ? "white" : "#FF5A5254"
    Behavior on color { ColorAnimation { duration: 150 } }

    Row {
        id: body
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Rectangle {
            width: 18; height: 18; radius: 9
            anchors.verticalCenter: parent.verticalCenter
            color: chip.selected ? "black" : "transparent"
            border.color: chip.selected ? "black" : "#FF857B77"
            border.width: 2
            KitIcon { anchors.centerIn: parent; visible: chip.selected; name: "check"; size: 13; color: "white" }
        }
        Column {
            Text {
                text: chip.label
                textFormat: Text.PlainText
                color: chip.selected ? "black" : "white"
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Text {
                visible: chip.line !== ""
                text: chip.line
                textFormat: Text.PlainText
                color: chip.selected ? "#FF4A4446" : "#FFB8AFAA"
                font.pixelSize: 12
            }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
}
