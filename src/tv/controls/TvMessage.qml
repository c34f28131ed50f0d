import QtQuick
import Ombla

// The centred message of a TV page that has nothing to show, is loading or
// failed.
Column {
    property string text: ""
    property string icon: ""
    spacing: 24
    anchors.centerIn: parent
    KitIcon {
        visible: parent.icon !== ""
        name: parent.icon
        size: 96
        color: "#857B77"
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Text {
        text: parent.text
        textFormat: Text.PlainText
        color: "#B8AFAA"
        font.pixelSize: 28
        lineHeight: 1.35
        horizontalAlignment: Text.AlignHCenter
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
