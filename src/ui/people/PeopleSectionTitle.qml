import QtQuick
import Ombla

// A section's title in small spaced capitals, with an optional button at
// its right end.
Item {
    id: root
    property string title: ""
    property Component trailing: null

    implicitWidth: parent ? parent.width : label.implicitWidth
    implicitHeight: Math.max(label.implicitHeight, end.item ? end.item.implicitHeight : 0) + 10

    Text {
        id: label
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        text: root.title.toUpperCase()
        textFormat: Text.PlainText
        color: "#FFB8AFAA"
        font.pixelSize: 12
        font.weight: Font.Bold
        font.letterSpacing: 1.4
    }
    Loader {
        id: end
        anchors.right: parent.right
        anchors.verticalCenter: label.verticalCenter
        sourceComponent: root.trailing
    }
}
