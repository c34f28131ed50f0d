import QtQuick
import Ombla

// The round icon at the head of the streaming sheets.
Rectangle {
    property string icon: "bolt"
    property color tint: Theme.accent
    width: 48
    height: 48
    radius: 24
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.16)
    KitIcon {
        anchors.centerIn: parent
        name: parent.icon
        size: 26
        color: parent.tint
    }
}
