import QtQuick
import Ombla

// The face of one revealed rating: who, the stars counting up and the note.
Rectangle {
    id: root
    property var rating: null
    property bool own: false
    width: 230
    height: Math.max(200, column.implicitHeight + 32)
    radius: 18
    color: "#FF201A1C"
    border.width: 1
    border.color: "#33FFFFFF"

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 28
        spacing: 8
        UserAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 56
            name: root.rating ? root.rating.user.name : ""
            avatar: root.rating && root.rating.user.avatar ? root.rating.user.avatar : ""
        }
        Text {
            objectName: "face-name"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.own ? "You" : root.rating ? root.rating.user.name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 17
            font.bold: true
        }
        CountUpStars {
            anchors.horizontalCenter: parent.horizontalCenter
            stars: root.rating ? root.rating.stars : 0
            size: 24
            delay: 700
        }
        Text {
            objectName: "face-note"
            visible: root.rating !== null && !!root.rating.note
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: visible ? "\u201C" + root.rating.note + "\u201D" : ""
            textFormat: Text.PlainText
            color: "#FFB0A8A4"
            font.italic: true
            font.pixelSize: 14
        }
    }
}
