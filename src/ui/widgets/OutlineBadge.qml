import QtQuick
import Ombla

Rectangle {
    id: root
    property string text: ""
    property real fontSize: 12

    implicitWidth: label.implicitWidth + 10
    implicitHeight: label.implicitHeight + 2
    color: "transparent"
    radius: 3
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.6)

    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        textFormat: Text.PlainText
        color: "#FFE5E5E5"
        font.pixelSize: root.fontSize
        font.weight: 500
        lineHeight: 1.3
    }
}
