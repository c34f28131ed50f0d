import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The paper inside a letter: who wrote it and what, "…" while the server
// keeps the text back.
Item {
    id: root
    property var prediction: null
    property bool own: false
    objectName: prediction ? "letter-paper-" + prediction.id : "letter-paper"
    width: 212
    height: card.height

    DropShadow {
        anchors.fill: card
        source: card
        radius: 12
        samples: 17
        verticalOffset: 3
        color: "#55000000"
    }
    Rectangle {
        id: card
        width: parent.width
        height: body.implicitHeight + 12 + 30
        radius: 6
        color: "#FFFFFBF2"
        Column {
            id: body
            x: 14
            y: 12
            width: parent.width - 28
            spacing: 6
            Row {
                spacing: 6
                UserAvatar {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 20
                    name: root.prediction ? root.prediction.user.name : ""
                    avatar: root.prediction && root.prediction.user.avatar ? root.prediction.user.avatar : ""
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.own ? "You" : root.prediction ? root.prediction.user.name : ""
                    textFormat: Text.PlainText
                    color: "#FF8B1A1A"
                    font.pixelSize: 12
                    font.weight: Font.Black
                }
            }
            Text {
                objectName: "paper-text"
                width: parent.width
                wrapMode: Text.Wrap
                text: root.prediction && root.prediction.text ? root.prediction.text : "…"
                textFormat: Text.PlainText
                color: "#FF2A2220"
                font.italic: true
                font.pixelSize: 15
                lineHeight: 1.3
            }
        }
    }
}
