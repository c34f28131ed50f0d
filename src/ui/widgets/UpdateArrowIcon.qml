import QtQuick

// The update's mark: an upward arrow in a ring of the update colour, as
// the pill and the account menu's update entry show it.
Rectangle {
    property real size: 17
    width: size
    height: size
    radius: size / 2
    color: "transparent"
    border.width: 1.6
    border.color: "#FF6FF0D2"
    Text {
        anchors.centerIn: parent
        text: "\u2191"
        textFormat: Text.PlainText
        color: "#FF6FF0D2"
        font.pixelSize: Math.round(parent.size * 0.7)
        font.weight: 800
    }
}
