import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    property string value: ""
    property string label: ""
    radius: 18
    color: Qt.rgba(1, 1, 1, 0.1)
    border.width: 1
    border.color: "#22FFFFFF"
    implicitHeight: col.implicitHeight + 32
    ColumnLayout {
        id: col
        anchors.fill: parent
        anchors.leftMargin: 16; anchors.topMargin: 16; anchors.rightMargin: 12; anchors.bottomMargin: 16
        spacing: 0
        Label { text: parent.parent.value; textFormat: Text.PlainText; font.pixelSize: 36; font.weight: Font.Black }
        Label {
            Layout.fillWidth: true
            text: parent.parent.label; textFormat: Text.PlainText
            color: "#FFB8AFAA"; font.pixelSize: 14; elide: Text.ElideRight; maximumLineCount: 1
        }
    }
}
