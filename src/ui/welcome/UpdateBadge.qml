import QtQuick

// A small neutral label beside a version or a date.
Rectangle {
    id: badge
    property string text: ""

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: 4
    color: "#14FFFFFF"
    border.width: 1
    border.color: "#33FFFFFF"

    Text {
        id: label
        anchors.centerIn: parent
        text: badge.text
        textFormat: Text.PlainText
        color: "#FFB8AFAA"
        font.pixelSize: 12 // 11.5 rounded: pixel sizes are whole
        font.bold: true
    }
}
