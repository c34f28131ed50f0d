import QtQuick
import QtQuick.Controls
import Ombla

// A white icon button of the player with its tooltip: it grows a little
// while hovered or active, on a round plate when it has a background.
Item {
    id: root
    property string icon: ""
    property string tooltip: ""
    property var action: null
    property real size: 28
    property color plate: "transparent"
    property bool active: false
    readonly property bool hovered: mouse.containsMouse
    readonly property real pad: plate.a > 0 ? 8 : 0

    width: size + 2 * pad
    height: size + 2 * pad
    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    Item {
        anchors.fill: parent
        scale: root.hovered || root.active ? 1.18 : 1.0
        Behavior on scale { NumberAnimation { duration: 120 } }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: root.plate
            visible: root.plate.a > 0
        }
        KitIcon {
            anchors.centerIn: parent
            name: root.icon
            size: root.size
            color: "white"
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (typeof root.action === "function") root.action()
    }
    ToolTip.visible: mouse.containsMouse && root.tooltip !== ""
    ToolTip.text: root.tooltip
    ToolTip.delay: Theme.data.tooltipDelayMs
}
