import QtQuick
import Ombla

// A small label in one colour: icon and text over that colour at 14 %.
Rectangle {
    id: pill
    property string icon: ""
    property string text: ""
    property color tint: "white"
    implicitWidth: row.implicitWidth + 16
    implicitHeight: 24
    radius: 12
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.14)
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.5)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        KitIcon { name: pill.icon; size: 14; color: pill.tint }
        Text {
            text: pill.text
            textFormat: Text.PlainText
            color: pill.tint
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
