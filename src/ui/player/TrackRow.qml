import QtQuick
import Ombla

// One track of the audio or subtitle column.
Item {
    id: root
    property var track: ({})
    property bool selected: false
    property var action: null
    width: parent ? parent.width : 250
    height: 32

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Item {
            width: 26
            height: 26
            KitIcon {
                anchors.centerIn: parent
                visible: root.selected
                name: "check"
                size: 18
                color: "white"
            }
        }
        Text {
            text: root.track.label || ""
            textFormat: Text.PlainText
            width: Math.min(implicitWidth, root.width - 60)
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 16
            font.bold: root.selected
            color: root.selected || mouse.containsMouse ? "white" : "#FFA0A0A0"
            anchors.verticalCenter: parent.verticalCenter
        }
        KitIcon {
            visible: root.track.external === true
            name: "insert_drive_file"
            size: 14
            color: "#FFA0A0A0"
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (typeof root.action === "function") root.action()
    }
}
