import QtQuick
import Ombla

// A personal note: a heart and the note in italics on a pink-edged card,
// as wide as the note up to maxWidth.
Rectangle {
    id: note
    property string text: ""
    property real maxWidth: 400
    objectName: "love-note"
    implicitWidth: 10 + heart.implicitWidth + 8 + body.width + 10
    implicitHeight: Math.max(heart.implicitHeight, body.implicitHeight) + 14
    radius: 10
    color: "#FF2A1820"
    border.color: "#80FF6FA8"
    Text {
        id: heart
        x: 10
        y: 7
        text: "❤️"
        font.pixelSize: 13
    }
    Text {
        id: body
        x: heart.x + heart.implicitWidth + 8
        y: 7
        width: Math.min(implicitWidth, note.maxWidth - heart.implicitWidth - 28)
        text: note.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFF3D6E4"
        font.pixelSize: 13
        font.italic: true
    }
}
