import QtQuick
import Ombla

// One emoji of the reaction tray with its number under it; it grows and
// lifts while the pointer is over it.
Item {
    id: root
    property string emoji: ""
    property string label: ""
    signal tapped()
    implicitWidth: 44
    implicitHeight: glyph.size * 1.15 + number.implicitHeight + 4

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler { onTapped: root.tapped() }

    EmojiGlyph {
        id: glyph
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.emoji
        size: 30
        transformOrigin: Item.Bottom
        scale: hover.hovered ? 1.35 : 1.0
        y: hover.hovered ? -0.12 * height : 0
        Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutBack } }
        Behavior on y { NumberAnimation { duration: 160; easing.type: Easing.OutBack } }
    }
    Text {
        id: number
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        text: root.label
        textFormat: Text.PlainText
        font.pixelSize: 10
        font.bold: true
        color: hover.hovered ? "white" : "#61FFFFFF"
        Behavior on color { ColorAnimation { duration: 160 } }
    }
}
