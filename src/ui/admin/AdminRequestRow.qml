import QtQuick
import Ombla

// The shared look of a request to join and a password-reset request: the
// avatar, a bold title, a muted subtitle, the message in a quote box, and
// the actions side by side at the right.
Item {
    id: row
    property string name: ""
    property string avatar: ""
    property string title: ""
    property string subtitle: ""
    property string message: ""
    default property alias actions: actionRow.data

    implicitHeight: Math.max(face.height, texts.implicitHeight, actionRow.implicitHeight)

    UserAvatar {
        id: face
        size: 40
        name: row.name
        avatar: row.avatar
    }
    Column {
        id: texts
        anchors.left: face.right
        anchors.leftMargin: 14
        anchors.right: actionRow.left
        anchors.rightMargin: 12
        spacing: 4
        Text {
            objectName: "request-row-title"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 15
            font.weight: 700
        }
        Text {
            objectName: "request-row-subtitle"
            width: parent.width
            text: row.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#FFB8AFAA"
            font.pixelSize: 12
        }
        Rectangle {
            visible: row.message !== ""
            width: parent.width
            height: visible ? quote.implicitHeight + 12 : 0
            color: "#14FFFFFF"
            radius: 4
            Rectangle {
                width: 3
                height: parent.height
                color: Theme.accent
            }
            Text {
                id: quote
                objectName: "request-row-message"
                x: 12
                y: 6
                width: parent.width - 20
                text: row.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "white"
                font.pixelSize: 13
            }
        }
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 8
    }
}
