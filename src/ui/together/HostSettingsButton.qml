import QtQuick
import QtQuick.Controls
import Ombla

// The host's way to the session settings at the end of the lobby's top
// bar; nothing for anyone else.
Item {
    id: button
    implicitWidth: host.isHost ? 40 : 0
    implicitHeight: 40
    visible: host.isHost
    readonly property alias dialog: dialog

    HostSettingsState { id: host; shown: false }

    KitIcon {
        objectName: "host-settings"
        anchors.centerIn: parent
        name: "settings"
        size: 24
        color: "#B3FFFFFF"
        Accessible.role: Accessible.Button
        Accessible.name: "Host settings"
        ToolTip.visible: mouse.containsMouse
        ToolTip.text: "Host settings"
        MouseArea {
            id: mouse
            anchors.fill: parent
            anchors.margins: -8
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: dialog.open()
        }
    }
    HostSettingsDialog { id: dialog }
}
