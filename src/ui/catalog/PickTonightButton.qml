import QtQuick
import Ombla

// "Pick tonight's movie": lit in the accent colours with a glow while the
// list has titles, grey and inert while it is empty. It hands the whole
// list (not the filtered one) to the picker.
Rectangle {
    id: button
    objectName: "pick-tonight"
    property var entries: []
    // Something with show(entries): the tonight picker.
    property var picker: null
    readonly property bool live: entries.length > 0
    readonly property bool hovered: mouse.containsMouse

    width: row.implicitWidth + 36
    height: 46
    radius: height / 2
    color: live ? Theme.accent : "#FF55504E"
    scale: live && hovered ? 1.04 : 1
    Behavior on scale { NumberAnimation { duration: 180 } }
    Accessible.role: Accessible.Button
    Accessible.name: "Pick tonight's movie"

    Rectangle {
        anchors.fill: parent
        anchors.margins: button.hovered ? -6 : -4
        z: -1
        visible: button.live
        radius: height / 2
        color: "transparent"
        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, button.hovered ? 0.55 : 0.3)
        border.width: button.hovered ? 6 : 4
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "casino"
            size: 20
            color: "white"
            rotation: button.live && button.hovered ? 90 : 0
            Behavior on rotation { NumberAnimation { duration: 350; easing.type: Easing.OutBack } }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Pick tonight's movie"
            color: "white"
            font.pixelSize: 15
            font.weight: Font.Bold
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.live
        cursorShape: button.live ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (button.picker) button.picker.show(button.entries)
    }
}
