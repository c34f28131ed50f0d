import QtQuick
import Ombla

// A centred icon, title, optional message and optional action.
Item {
    id: root
    property string icon: "inbox"
    property string title: ""
    property string message: ""
    property Component action: null

    implicitWidth: column.implicitWidth + 64
    implicitHeight: column.implicitHeight + 64

    Column {
        id: column
        anchors.centerIn: parent
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120; height: 120; radius: 60
            color: "#FF2A2426"
            KitIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 56
                color: "#FFB8AFAA"
            }
        }
        Item { width: 1; height: 24 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 64)
            text: root.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 24
            font.weight: 700
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: root.message.length > 0 ? 10 : 0 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.message.length > 0
            width: Math.min(implicitWidth, 460, root.width - 64)
            text: root.message
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 16
            lineHeight: 1.4
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: root.action !== null ? 24 : 0 }
        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            active: root.action !== null
            sourceComponent: root.action
        }
    }
}
