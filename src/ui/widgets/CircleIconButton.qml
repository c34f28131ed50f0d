import QtQuick
import QtQuick.Controls
import Ombla

// A round icon button; its look follows the hover over 150 ms.
Item {
    id: root
    property string icon: ""
    property string tooltip: ""
    property var action: null
    property real size: 44
    property bool filled: false
    property Component iconWidget: null

    readonly property bool hovered: mouse.containsMouse

    width: size
    height: size
    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    Rectangle {
        objectName: "disc"
        anchors.fill: parent
        radius: width / 2
        color: root.filled ? (root.hovered ? "#FFD9D9D9" : "white")
                           : (root.hovered ? "#33FFFFFF" : "#990B0809")
        border.width: root.filled ? 0 : 1.6
        border.color: root.hovered ? "white" : Qt.rgba(1, 1, 1, 0.7)
        Behavior on color { ColorAnimation { duration: 150 } }
        Behavior on border.color { ColorAnimation { duration: 150 } }
    }
    Loader {
        anchors.centerIn: parent
        active: root.iconWidget !== null
        sourceComponent: root.iconWidget
    }
    KitIcon {
        anchors.centerIn: parent
        visible: root.iconWidget === null
        name: root.icon
        size: root.size * 0.55
        color: root.filled ? "black" : "white"
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (typeof root.action === "function") root.action()
    }
    ToolTip.visible: hovered && tooltip.length > 0
    ToolTip.text: tooltip
}
