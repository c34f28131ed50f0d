import QtQuick
import QtQuick.Controls
import Ombla

// The phone remote's direction pad: the four arrows around OK.
Item {
    id: dpad
    signal move(string direction)

    implicitWidth: 72 * 2 + 88 + 8
    implicitHeight: 72 * 2 + 88 + 8

    component PadButton: Rectangle {
        id: key
        property string direction
        property string label
        property string icon
        property bool ok: false
        objectName: "remote-" + direction
        width: ok ? 88 : 72
        height: width
        radius: width / 2
        color: ok ? Theme.accent : Theme.surfaceHigher
        Accessible.role: Accessible.Button
        Accessible.name: label
        KitIcon {
            anchors.centerIn: parent
            name: key.icon
            size: key.width / 2
            color: key.ok ? "#FF0B0809" : "white"
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: dpad.move(key.direction)
        }
        ToolTip.visible: mouse.containsMouse
        ToolTip.text: label
        ToolTip.delay: Theme.data.tooltipDelayMs
    }

    PadButton {
        direction: "up"; label: "Up"; icon: "keyboard_arrow_up"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: center.top
        anchors.bottomMargin: 4
    }
    PadButton {
        id: center
        direction: "select"; label: "OK"; icon: "radio_button_checked"; ok: true
        anchors.centerIn: parent
    }
    PadButton {
        direction: "left"; label: "Left"; icon: "keyboard_arrow_left"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: center.left
        anchors.rightMargin: 4
    }
    PadButton {
        direction: "right"; label: "Right"; icon: "keyboard_arrow_right"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: center.right
        anchors.leftMargin: 4
    }
    PadButton {
        direction: "down"; label: "Down"; icon: "keyboard_arrow_down"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: center.bottom
        anchors.topMargin: 4
    }
}
