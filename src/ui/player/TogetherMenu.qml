import QtQuick
import Ombla

// The session menu of the control bar: one row per entry, rising in.
Rectangle {
    id: root
    property var items: []
    property var pickAction: null
    objectName: "together-menu"
    width: 260
    height: rows.height + 16
    radius: 10
    color: "#F2181818"
    opacity: 0
    transform: Translate { id: rise; y: 12 }
    Component.onCompleted: appear.start()
    ParallelAnimation {
        id: appear
        NumberAnimation { target: root; property: "opacity"; to: 1; duration: 220; easing.type: Easing.OutCubic }
        NumberAnimation { target: rise; property: "y"; to: 0; duration: 220; easing.type: Easing.OutCubic }
    }
    MouseArea { anchors.fill: parent; hoverEnabled: true }

    Column {
        id: rows
        y: 8
        width: parent.width
        Repeater {
            model: root.items
            delegate: Item {
                id: row
                required property var modelData
                width: rows.width
                height: 40
                Row {
                    x: 14
                    spacing: 10
                    anchors.verticalCenter: parent.verticalCenter
                    KitIcon { name: row.modelData.icon || ""; size: 20; color: "white" }
                    Text {
                        text: row.modelData.label || ""
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 15
                    }
                    UnreadDot { visible: row.modelData.unread === true; anchors.verticalCenter: parent.verticalCenter }
                    Rectangle {
                        visible: !!row.modelData.shortcut
                        width: hint.implicitWidth + 10
                        height: 20
                        radius: 4
                        color: "transparent"
                        border.color: "#80A0A0A0"
                        Text {
                            id: hint
                            anchors.centerIn: parent
                            text: row.modelData.shortcut || ""
                            textFormat: Text.PlainText
                            color: "#FFA0A0A0"
                            font.pixelSize: 11
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (typeof root.pickAction === "function") root.pickAction(row.modelData)
                }
            }
        }
    }
}
