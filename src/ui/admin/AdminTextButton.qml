import QtQuick
import Ombla

// A flat button of the admin cards: an optional icon and a label in the
// look's accent colour, dimmed and inert while disabled.
Item {
    id: root
    property string label: ""
    property string icon: ""
    property bool enabled_: true
    // The label's colour: the accent, or red for a step that deletes.
    property color tint: Theme.accent
    signal clicked()

    implicitWidth: row.implicitWidth + 16
    implicitHeight: Math.max(32, row.implicitHeight + 8)
    opacity: enabled_ ? 1 : 0.45
    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: mouse.containsMouse && root.enabled_ ? "#1AFFFFFF" : "transparent"
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        KitIcon {
            visible: root.icon !== ""
            name: root.icon
            size: 18
            color: root.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "text-button-label"
            text: root.label
            textFormat: Text.PlainText
            color: root.tint
            font.pixelSize: 14
            font.weight: 600
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.enabled_
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
