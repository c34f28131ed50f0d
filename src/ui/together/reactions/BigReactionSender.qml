import QtQuick
import Ombla

// Who set off the big reaction: a dark pill with their avatar, the kind's
// emoji and their name.
Rectangle {
    id: root
    property string emoji: ""
    property string name: ""
    property string avatar: ""
    objectName: "big-reaction-sender"
    readonly property string shownName: name !== "" ? name : "Someone"
    width: row.implicitWidth + 24
    height: row.implicitHeight + 12
    radius: height / 2
    color: "#E0101014"
    border.color: "#26FFFFFF"
    border.width: 1
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        UserAvatar {
            anchors.verticalCenter: parent.verticalCenter
            size: 30
            name: root.shownName
            avatar: root.avatar
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.emoji + "  " + root.shownName
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 15
            font.bold: true
        }
    }
}
