import QtQuick
import QtQuick.Controls
import Ombla

// A flat icon button with a tooltip; the disc shows only under the pointer.
Item {
    id: root
    property string icon: ""
    property string tooltip: ""
    property var action: null
    property real size: 32
    property color color: "white"

    width: size
    height: size
    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: mouse.containsMouse ? "#26FFFFFF" : "transparent"
    }
    KitIcon {
        anchors.centerIn: parent
        name: root.icon
        size: root.size * 0.66
        color: root.color
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (typeof root.action === "function") root.action()
        onContainsMouseChanged: root._tieTip()
    }
    // The tooltip is tied to the button the first time the pointer comes
    // over it: views hold many of these buttons, mostly never hovered.
    property bool _tipTied: false
    function _tieTip() {
        if (_tipTied || !mouse.containsMouse)
            return
        _tipTied = true
        ToolTip.delay = Qt.binding(function() { return Theme.data.tooltipDelayMs })
        ToolTip.text = Qt.binding(function() { return root.tooltip })
        ToolTip.visible = Qt.binding(function() { return mouse.containsMouse && root.tooltip !== "" })
    }
}
