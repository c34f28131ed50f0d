import QtQuick
import Ombla

// A small capsule of the server card: the text in its colour inside a
// thin border of the same colour.
Rectangle {
    id: tag
    property string text: ""
    // "failure", "accent", "muted" or "success".
    property string kind: "muted"
    readonly property color tint: kind === "failure" ? "#FFFF5A5F"
                                 : kind === "accent" ? Theme.accent
                                 : kind === "success" ? "#FF6FF0D2" : "#FFB8AFAA"
    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.6)
    Text {
        id: label
        anchors.centerIn: parent
        text: tag.text
        textFormat: Text.PlainText
        color: tag.tint
        font.pixelSize: 12
        font.weight: 600
    }
}
