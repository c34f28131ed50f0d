import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ombla

Rectangle {
    property var row: ({})
    radius: 20
    color: Qt.rgba(1, 1, 1, 0.1)
    border.width: 1
    border.color: "#22FFFFFF"
    implicitHeight: line.implicitHeight + 28
    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 14; anchors.topMargin: 14; anchors.rightMargin: 18; anchors.bottomMargin: 14
        spacing: 0
        UserAvatar { size: 52; name: row.avatar.name; avatar: row.avatar.avatar }
        Item { implicitWidth: 14 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label { text: row.name; textFormat: Text.PlainText; font.pixelSize: 22; font.weight: Font.ExtraBold }
            Item { implicitHeight: 2 }
            Label {
                Layout.fillWidth: true
                text: row.facts; textFormat: Text.PlainText; color: "#FFB8AFAA"; font.pixelSize: 15
                elide: Text.ElideRight; maximumLineCount: 1
            }
            Label {
                visible: row.loved !== ""
                Layout.fillWidth: true
                text: row.loved; textFormat: Text.PlainText; color: "#CCFFFFFF"; font.pixelSize: 14
                elide: Text.ElideRight; maximumLineCount: 1
            }
        }
        Label { visible: row.emoji !== ""; text: row.emoji; textFormat: Text.PlainText; font.pixelSize: 38 }
    }
}
