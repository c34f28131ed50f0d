import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// A centred stadium of dark glass: icon, title, optional message and action.
Item {
    id: pill
    property alias icon: iconSlot.data
    property string title
    property string message
    property alias action: actionSlot.data
    implicitHeight: 44

    Rectangle {
        id: glass
        anchors.horizontalCenter: parent.horizontalCenter
        height: 44
        width: Math.min(parent.width - 24, row.implicitWidth + 32)
        radius: height / 2
        color: "#CC1C1618"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.10)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            Item { id: iconSlot; width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: pill.title
                color: "white"
                font.bold: true
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                visible: pill.message !== ""
                text: pill.message
                color: "#FFB8AFAA"
                elide: Text.ElideRight
                width: Math.min(implicitWidth, Math.max(40, glass.parent.width - 320))
                font.pixelSize: 13
                anchors.verticalCenter: parent.verticalCenter
            }
            Item {
                id: actionSlot
                width: childrenRect.width
                height: childrenRect.height
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
