import QtQuick
import QtQuick.Controls
import Ombla

// A paging band at one side of a row's strip; shown while the row is
// hovered, and clickable even while transparent.
Rectangle {
    id: arrow
    property bool leftSide: true
    property bool shown: false
    property var action: null
    readonly property bool hovered: mouse.containsMouse

    color: Qt.rgba(0x0B / 255, 0x08 / 255, 0x09 / 255, (hovered ? 0xB3 : 0x80) / 255)
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200 } }
    KitIcon {
        anchors.centerIn: parent
        name: arrow.leftSide ? "arrow_back_ios" : "arrow_forward_ios"
        size: 28
        color: "white"
        scale: arrow.hovered ? 1.3 : 1
        Behavior on scale { NumberAnimation { duration: 150 } }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (typeof arrow.action === "function") arrow.action()
    }
    ToolTip.visible: hovered
    ToolTip.text: leftSide ? "Previous" : "More"
}
