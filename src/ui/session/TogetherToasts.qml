import QtQuick
import Ombla

// The session's one toast on screen: a person's avatar (or an icon) and the
// text, dropping in afresh for every new toast.
Column {
    id: root
    // The toast controller (its `current`: at most one toast).
    property var controller: null
    spacing: 8

    Repeater {
        model: root.controller ? root.controller.current : []
        delegate: Rectangle {
            id: toast
            required property var modelData
            objectName: "together-toast"
            property real v: 0
            NumberAnimation on v { from: 0; to: 1; duration: 450; easing.type: Easing.OutBack }
            opacity: Math.max(0, Math.min(1, v))
            transform: Translate { y: -24 * (1 - toast.v) }
            width: row.implicitWidth + 28
            height: row.implicitHeight + 14
            radius: 40
            color: "#E6161012"
            border.width: 1
            border.color: "#26FFFFFF"
            Row {
                id: row
                anchors.centerIn: parent
                spacing: 10
                UserAvatar {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: toast.modelData.user !== undefined
                    size: 26
                    name: toast.modelData.user !== undefined ? toast.modelData.user.name : "Someone"
                    avatar: toast.modelData.user !== undefined && toast.modelData.user.avatar !== undefined
                            ? toast.modelData.user.avatar : ""
                }
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: toast.modelData.user === undefined
                    name: toast.modelData.icon !== undefined ? toast.modelData.icon : "people"
                    size: 20
                    color: "white"
                }
                Text {
                    objectName: "together-toast-text"
                    anchors.verticalCenter: parent.verticalCenter
                    text: toast.modelData.text
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
