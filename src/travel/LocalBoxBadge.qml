import QtQuick
import Ombla

// The card about a travel box on this machine: whether it is paired and,
// while it waits, the key a pairing computer must show. It takes no room
// unless OMBLA_LOCAL_BOX names a box that answered.
Rectangle {
    id: badge
    objectName: "local-box-badge"
    readonly property bool boxNear: boxModel.shown

    LocalBoxBadgeModel { id: boxModel }

    width: boxNear ? Math.min(420, Math.max(280, content.implicitWidth + 36)) : 0
    implicitWidth: width
    implicitHeight: boxNear ? content.implicitHeight + 32 : 0
    height: implicitHeight
    visible: boxNear
    radius: 12
    color: "#E61C1618"
    border.color: "#FF2A2426"
    border.width: 1

    Column {
        id: content
        x: 18
        y: 16
        width: badge.width - 36
        spacing: 8
        Row {
            spacing: 8
            KitIcon {
                name: "luggage"
                size: 20
                color: "white"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: boxModel.name
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                font.weight: 700
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Text {
            objectName: "local-box-message"
            width: parent.width
            text: boxModel.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
        Text {
            objectName: "local-box-code"
            visible: boxModel.pinText !== ""
            width: parent.width
            text: boxModel.pinText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.family: "monospace"
            font.pixelSize: 15
            font.weight: 700
            font.letterSpacing: 1.5
        }
        Text {
            objectName: "local-box-addresses"
            visible: boxModel.addressLine !== ""
            width: parent.width
            text: boxModel.addressLine
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 12
        }
    }
}
