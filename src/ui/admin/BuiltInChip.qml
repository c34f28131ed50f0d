import QtQuick
import Ombla

// Marks what comes with the app and cannot be changed.
Rectangle {
    objectName: "built-in-chip"
    implicitWidth: chipText.implicitWidth + 16
    implicitHeight: chipText.implicitHeight + 6
    radius: height / 2
    color: "transparent"
    border.color: "#FF4A4244"
    border.width: 1
    Text {
        id: chipText
        anchors.centerIn: parent
        text: "Built in"
        textFormat: Text.PlainText
        color: "#FFB8AFAA"
        font.pixelSize: 12
    }
}
