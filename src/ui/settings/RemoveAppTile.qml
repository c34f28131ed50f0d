import QtQuick
import QtQuick.Controls
import Ombla

// The settings page's last entry: removing the app from this computer.
Item {
    id: tile
    implicitHeight: 56
    // The dialog while it is open (tests look at it).
    property Popup dialog: null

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
            onClicked: tile.open()
        }
    }

    function open() {
        const d = dialogComponent.createObject(tile)
        dialog = d
        d.closed.connect(function() {
            if (tile.dialog === d)
                tile.dialog = null
            d.destroy()
        })
        d.open()
    }

    Component {
        id: dialogComponent
        RemoveAppDialog {}
    }
}
