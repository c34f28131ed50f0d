import QtQuick
import QtQuick.Controls
import Ombla

// The grids' on/off chip for downloaded titles; the grid owns the filter.
Rectangle {
    id: chip
    objectName: "downloaded-chip"
    property bool selected: false
    signal changed(bool on)

    width: row.implicitWidth + 24
    height: 34
    radius: height / 2
    color: selected ? "white" : "black"
    border.width: 1
    border.color: selected ? "white" : "#66FFFFFF"
    Behavior on color { ColorAnimation { duration: 200 } }
    Behavior on border.color { ColorAnimation { duration: 200 } }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        KitIcon {
            name: chip.selected ? "download_done" : "download"
            size: 16
            color: chip.selected ? "#FF6FF0D2" : "white"
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: "Downloaded"
            textFormat: Text.PlainText
            color: chip.selected ? "black" : "white"
            font.pixelSize: 13
            font.weight: chip.selected ? Font.Bold : Font.Medium
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.changed(!chip.selected)
    }
    ToolTip.visible: mouse.containsMouse
    ToolTip.text: selected ? "Showing what's downloaded" : "Show only downloaded"
}
