import QtQuick
import QtQuick.Controls
import Ombla

// One big-reaction button of the tray: the kind's emoji over its label,
// lit while hovered, with a tooltip that says everyone sees it.
Item {
    id: root
    property string kind: ""
    property string emoji: ""
    property string label: ""
    signal tapped()
    objectName: "big-" + kind
    implicitWidth: Math.max(column.implicitWidth + 16, 58)
    implicitHeight: column.implicitHeight + 10

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler { onTapped: root.tapped() }
    ToolTip.visible: hover.hovered
    ToolTip.delay: 600
    ToolTip.text: "Big " + label.toLowerCase() + ", for everyone"

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: hover.hovered ? "#33FFFFFF" : "#14FFFFFF"
        Behavior on color { ColorAnimation { duration: 160 } }
    }
    Column {
        id: column
        anchors.centerIn: parent
        spacing: 2
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.emoji
            textFormat: Text.PlainText
            font.pixelSize: 26
            scale: hover.hovered ? 1.2 : 1.0
            Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutBack } }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label
            textFormat: Text.PlainText
            font.pixelSize: 10
            font.bold: true
            color: hover.hovered ? "white" : "#8AFFFFFF"
        }
    }
}
