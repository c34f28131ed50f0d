import QtQuick
import QtQuick.Controls
import Ombla

// The sheet's full-width send button in the look's accent colour: a ring
// while busy, dimmed and inert without an action.
Rectangle {
    id: button
    property string text: ""
    property var action: null
    property bool busy: false
    readonly property bool enabledNow: typeof action === "function" && !busy

    implicitHeight: 54
    radius: 8
    color: enabledNow && mouse.containsMouse ? Theme.slot(8) : Theme.slot(7)
    opacity: busy || enabledNow ? 1 : 0.45
    Behavior on color { ColorAnimation { duration: 150 } }
    Behavior on opacity { NumberAnimation { duration: 150 } }
    Accessible.role: Accessible.Button
    Accessible.name: text

    BusyIndicator {
        anchors.centerIn: parent
        visible: button.busy
        running: visible
        width: 28; height: 28
    }
    Row {
        anchors.centerIn: parent
        visible: !button.busy
        spacing: 8
        KitIcon { name: "add"; size: 22; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        Text {
            objectName: "send-label"
            text: button.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 17
            font.weight: Font.Bold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabledNow
        cursorShape: button.enabledNow ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.action()
    }
}
