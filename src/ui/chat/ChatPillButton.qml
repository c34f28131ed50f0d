import QtQuick
import QtQuick.Controls
import Ombla

// A round icon button of the composer's bar, 38 px, its label as tooltip.
// It never takes the keyboard focus, so the focus stays in the field.
Item {
    id: root
    property string icon: ""
    property string label: ""
    property bool accent: false
    property bool active: false
    signal pressed()

    width: 38
    height: 38
    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        objectName: "pill-fill"
        anchors.fill: parent
        radius: 19
        color: root.accent ? (root.enabled ? Theme.slot(7) : "#55FFB53D")
                           : (root.active ? "#26FFFFFF" : "transparent")
    }
    KitIcon {
        anchors.centerIn: parent
        name: root.icon
        size: 20
        color: root.accent ? "#FF0B0809" : Qt.rgba(1, 1, 1, 0.7)
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.pressed()
        onContainsMouseChanged: root._tieTip()
    }
    // The tooltip is tied to the button the first time the pointer comes
    // over it: a bar of buttons is mostly shown without one hovered.
    property bool _tipTied: false
    function _tieTip() {
        if (_tipTied || !mouse.containsMouse)
            return
        _tipTied = true
        ToolTip.text = Qt.binding(function() { return root.label })
        ToolTip.visible = Qt.binding(function() { return mouse.containsMouse && root.label.length > 0 })
    }
}
