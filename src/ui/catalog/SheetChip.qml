import QtQuick
import Ombla

// A selectable chip of the plan sheet.
Rectangle {
    id: chip
    property string text: ""
    property bool selected: false
    property bool enabled: true
    property string leading: ""
    signal clicked()
    implicitWidth: row.implicitWidth + 24
    implicitHeight: 32
    radius: 16
    opacity: enabled ? 1 : 0.5
    color: selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.25) : "#FF2A2426"
    border.color: selected ? Theme.accent : "#33FFFFFF"
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Text { visible: chip.leading !== ""; text: chip.leading; color: "#FFFF6FA8"; font.pixelSize: 13 }
        Text {
            text: chip.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 13
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: chip.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
}
