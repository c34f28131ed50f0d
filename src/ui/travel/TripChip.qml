import QtQuick
import Ombla

// A coloured label pill; the colour carries the caller's meaning.
Rectangle {
    id: chip
    property string label: ""
    property color colour: "white"
    property string icon: ""

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(colour.r, colour.g, colour.b, 0.14)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: chip.icon !== "" ? 5 : 0
        KitIcon {
            visible: chip.icon !== ""
            name: chip.icon
            size: 14
            color: chip.colour
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: chip.label
            textFormat: Text.PlainText
            color: chip.colour
            font.pixelSize: 13
            font.weight: 700
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
