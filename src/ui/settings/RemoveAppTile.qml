import QtQuick
import Ombla

// The settings page's last entry: removing the app from this computer. The
// update overlay opens the dialog, so it stays while the removal signs out
// and the settings page makes way for the sign-in.
Item {
    id: tile
    implicitHeight: 56

    Item {
        objectName: "remove-app"
        anchors.centerIn: parent
        width: row.implicitWidth + 24
        height: 40
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            KitIcon { name: "delete"; size: 18; color: "#FF9C928D"; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: "Remove Ombla from this computer…"
                textFormat: Text.PlainText
                color: "#FF9C928D"
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: UpdateActions.showRemoveApp()
        }
    }
}
