import QtQuick
import Ombla

// The reel's switch that draws only from the titles everyone wants. It
// takes taps only while no spin runs.
Rectangle {
    id: toggle
    objectName: "tonight-only-both"
    property bool on: false
    property string label: ""
    signal tapped()

    width: row.implicitWidth + 28
    height: 38
    radius: height / 2
    color: on ? "white" : Qt.rgba(1, 1, 1, 0.12)
    border.width: 1
    border.color: on ? "white" : "#40FFFFFF"
    Behavior on color { ColorAnimation { duration: 220 } }
    Behavior on border.color { ColorAnimation { duration: 220 } }
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checked: on

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "favorite"
            size: 18
            color: toggle.on ? "#FFFF4F9A" : "#FFFFB3C1"
            Behavior on color { ColorAnimation { duration: 220 } }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: toggle.label
            textFormat: Text.PlainText
            color: toggle.on ? "black" : "white"
            font.pixelSize: 14
            font.weight: Font.DemiBold
            Behavior on color { ColorAnimation { duration: 220 } }
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: toggle.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: toggle.tapped()
    }
}
