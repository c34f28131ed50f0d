import QtQuick
import QtQuick.Controls
import Ombla

// One remembered server: its icon, name and host. Tapping it connects to
// exactly that address (no tap action while busy); the close button forgets
// it and works even while a probe runs.
Rectangle {
    id: tile
    property var entry: ({})
    property var tapAction: null
    property var forgetAction: null

    readonly property bool hovered: hover.hovered

    width: parent ? parent.width : 376
    height: 58
    radius: 14
    color: hovered && typeof tapAction === "function" ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(1, 1, 1, 0.03)
    border.width: 1
    border.color: hovered ? Qt.rgba(1, 0.71, 0.24, 0.35) : Qt.rgba(1, 1, 1, 0.06)
    Behavior on color { ColorAnimation { duration: 150 } }

    HoverHandler {
        id: hover
        cursorShape: typeof tile.tapAction === "function" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    TapHandler {
        enabled: typeof tile.tapAction === "function"
        onTapped: if (typeof tile.tapAction === "function") tile.tapAction()
    }

    ServerIcon {
        id: badge
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        size: 34
        pulsing: false
        iconText: tile.entry ? tile.entry.icon : undefined
    }
    Column {
        anchors.left: badge.right
        anchors.leftMargin: 12
        anchors.right: forget.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: tile.entry ? tile.entry.name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "#FFF8F2EE"
            font.pixelSize: 15
            font.weight: 600
        }
        Text {
            width: parent.width
            text: tile.entry ? tile.entry.host : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "#FF9A908B"
            font.pixelSize: 13
        }
    }
    ToolButton {
        id: forget
        objectName: "forget-server"
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        hoverEnabled: true
        ToolTip.visible: hovered
        ToolTip.text: "Forget this server"
        Accessible.name: "Forget this server"
        contentItem: KitIcon { name: "close"; size: 18; color: "#FFB8AFAA" }
        background: Rectangle {
            radius: 18
            color: forget.hovered ? Qt.rgba(1, 1, 1, 0.10) : "transparent"
        }
        onClicked: if (typeof tile.forgetAction === "function") tile.forgetAction()
    }
}
