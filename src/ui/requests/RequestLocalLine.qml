import QtQuick
import Ombla

// What this computer has of a request's title, leading to the downloads.
Item {
    id: line
    property string text: ""
    property bool downloading: false
    property var router: null
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        spacing: 6
        KitIcon {
            name: line.downloading ? "downloading" : "download_done"
            size: 16
            color: line.downloading ? "white" : RequestRules.tone("ready").color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text { text: line.text; textFormat: Text.PlainText; color: "white"; font.pixelSize: 13; anchors.verticalCenter: parent.verticalCenter }
        Text { text: "My Downloads ›"; color: "#FF54B9C5"; font.pixelSize: 13; anchors.verticalCenter: parent.verticalCenter }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (line.router) line.router.go("/downloads")
    }
}
