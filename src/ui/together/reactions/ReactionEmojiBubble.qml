import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// What one floating reaction shows: the emoji with a soft dark glow (so it
// stays visible on bright pictures), the sender's avatar in a thin white
// ring at the box's corner, and for saved reactions a caption pill.
Column {
    id: root
    property string emoji: ""
    property bool hasUser: false
    property string name: ""
    property string avatar: ""
    property string caption: ""
    spacing: 2

    Item {
        width: 66
        height: 62
        anchors.horizontalCenter: parent.horizontalCenter
        EmojiGlyph {
            id: glyph
            anchors.centerIn: parent
            text: root.emoji
            size: 46
        }
        Glow {
            anchors.fill: glyph
            source: glyph
            radius: 10
            samples: 21
            color: "#99000000"
            z: -1
        }
        Rectangle {
            objectName: "bubble-avatar"
            visible: root.hasUser
            x: parent.width - 16
            y: parent.height - 18
            width: 22
            height: 22
            radius: 11
            color: "white"
            UserAvatar {
                anchors.centerIn: parent
                size: 20
                name: root.name
                avatar: root.avatar
            }
        }
    }
    Rectangle {
        objectName: "bubble-caption"
        visible: root.caption !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        width: captionText.implicitWidth + 14
        height: captionText.implicitHeight + 6
        radius: height / 2
        color: "#A6000000"
        Text {
            id: captionText
            anchors.centerIn: parent
            text: root.caption
            textFormat: Text.PlainText
            color: "#E6FFFFFF"
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }
}
