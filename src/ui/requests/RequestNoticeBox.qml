import QtQuick
import Ombla

// A tinted box with an icon, a bold title, an optional grey line and an
// optional button at its right end.
Rectangle {
    id: box
    property string icon: "info"
    property color tint: "#FF6FF0D2"
    property string title: ""
    property string line: ""
    property Component button: null

    implicitHeight: Math.max(texts.implicitHeight, buttonSlot.implicitHeight) + 28
    radius: 10
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.10)
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.45)

    KitIcon {
        id: glyph
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        name: box.icon
        size: 24
        color: box.tint
    }
    Column {
        id: texts
        anchors.left: glyph.right
        anchors.leftMargin: 12
        anchors.right: buttonSlot.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            objectName: "notice-title"
            width: parent.width
            text: box.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        Text {
            objectName: "notice-line"
            visible: text !== ""
            width: parent.width
            text: box.line
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
    }
    Loader {
        id: buttonSlot
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: box.button
    }
}
