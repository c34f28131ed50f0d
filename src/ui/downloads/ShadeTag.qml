import QtQuick
import Ombla

// The offline shade's tag: a dark pill with a faint border, an icon and a
// short text that may shrink with an ellipsis.
Rectangle {
    id: tag
    property string icon: ""
    property string text: ""
    property bool compact: false
    property color tint: "white"
    property real maxWidth: 1000

    readonly property real iconSize: compact ? 11 : 12
    readonly property real textSize: compact ? 10 : 10.5
    readonly property real padding: compact ? 6 : 8
    width: glyph.width + 4 + label.width + 2 * padding
    height: Math.max(glyph.implicitHeight, label.implicitHeight) + (compact ? 6 : 8)
    radius: height / 2
    color: "#B3000000"
    border.width: 1
    border.color: "#33FFFFFF"

    KitIcon {
        id: glyph
        x: tag.padding
        anchors.verticalCenter: parent.verticalCenter
        name: tag.icon
        size: tag.iconSize
        color: tag.tint
    }
    Text {
        id: label
        x: glyph.x + glyph.width + 4
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, tag.maxWidth - glyph.width - 4 - 2 * tag.padding))
        text: tag.text
        textFormat: Text.PlainText
        color: tag.tint
        font.pixelSize: tag.textSize
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
}
