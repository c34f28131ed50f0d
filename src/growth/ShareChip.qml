import QtQuick
import Ombla

// A small pill of the movie-night card: the length, the year, the date.
Rectangle {
    id: chip
    property alias text: label.text
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: 99
    color: Qt.rgba(1, 1, 1, 0.12)
    border.width: 1
    border.color: "#22FFFFFF"
    Text {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        color: "#FFFFF3E8"
        font.family: "Roboto"
        font.pixelSize: 13
        font.weight: 600
    }
}
