import QtQuick
import QtQuick.Controls

Rectangle {
    property string emoji: ""
    property string text: ""
    radius: 99
    color: Qt.rgba(1, 1, 1, 0.1)
    border.width: 1
    border.color: "#22FFFFFF"
    implicitWidth: row.implicitWidth + 28
    implicitHeight: row.implicitHeight + 16
    Row {
        id: row
        x: 12; y: 8
        spacing: 8
        Label { text: parent.parent.emoji; textFormat: Text.PlainText; font.pixelSize: 20; anchors.verticalCenter: parent.verticalCenter }
        Label { text: parent.parent.text; textFormat: Text.PlainText; font.pixelSize: 16; font.weight: Font.Bold; anchors.verticalCenter: parent.verticalCenter }
    }
}
