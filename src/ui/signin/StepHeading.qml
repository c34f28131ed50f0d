import QtQuick
import Ombla

// The title and the line under it at the top of a sign-in step.
Column {
    id: heading
    property string title: ""
    property string text: ""

    width: parent ? parent.width : 376
    spacing: 8

    Text {
        width: heading.width
        text: heading.title
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "#FFF8F2EE"
        font.pixelSize: 24
        font.weight: 800
    }
    Text {
        width: heading.width
        visible: heading.text !== ""
        text: heading.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "#FFB8AFAA"
        font.pixelSize: 14
        lineHeight: 1.3
    }
}
