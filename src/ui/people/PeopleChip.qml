import QtQuick
import Ombla

// A small outlined pill: the colour at 55 % for its edge, no fill, an
// optional 12 px icon and semibold 12 px text in the colour.
Rectangle {
    id: root
    property string text: ""
    property color chipColor: "#FFB8AFAA"
    property string icon: ""

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 20
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: Qt.rgba(chipColor.r, chipColor.g, chipColor.b, 0.55)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        KitIcon {
            visible: root.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 12
            color: root.chipColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            color: root.chipColor
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
