import QtQuick
import Ombla

// Local playback gave up correcting its drift: a tap puts it back on the
// session's position and turns the correction on again.
Rectangle {
    id: root
    signal tapped()
    objectName: "resync-chip"
    width: row.implicitWidth + 24
    height: row.implicitHeight + 14
    radius: height / 2
    color: "#CC000000"
    border.width: 1
    border.color: "#33FFFFFF"
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 0
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "sync"
            size: 16
            color: "#FFF5C518"
        }
        Item { width: 8; height: 1 }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Out of sync? "
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Resync"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 13
            font.bold: true
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
