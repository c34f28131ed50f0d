import QtQuick
import QtQuick.Controls

// A compact button of a catch-up card: white with black text when primary,
// translucent white otherwise.
AbstractButton {
    id: button
    property string label: ""
    property bool primary: false
    implicitHeight: Math.max(32, text.implicitHeight + 12)
    implicitWidth: text.implicitWidth + 20
    hoverEnabled: true
    background: Rectangle {
        radius: 4
        color: button.primary ? (button.hovered ? "#FFE6E6E6" : "white") : (button.hovered ? "#55FFFFFF" : "#33FFFFFF")
    }
    contentItem: Text {
        id: text
        text: button.label
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.primary ? "black" : "white"
        font.pixelSize: 13
        font.weight: Font.Bold
    }
}
