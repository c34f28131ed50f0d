import QtQuick
import Ombla

// Zooms its content to `scale` while the mouse is over it.
Item {
    id: root
    default property alias content: holder.data
    property real zoom: 1.05
    property var action: null
    readonly property bool hovered: mouse.containsMouse

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        objectName: "hoverScaleContent"
        anchors.fill: parent
        scale: root.hovered ? root.zoom : 1
        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: typeof root.action === "function" ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (typeof root.action === "function") root.action()
    }
}
