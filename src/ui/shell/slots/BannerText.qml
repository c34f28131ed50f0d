import QtQuick
import QtQuick.Controls
import Ombla

// A text button of the update banner; muted for the quieter choice.
Item {
    id: button
    property string label: ""
    property var action: null
    property bool muted: false
    implicitWidth: text.implicitWidth + 24
    implicitHeight: 34
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: mouse.containsMouse ? "#1FFFFFFF" : "transparent"
    }
    Text {
        id: text
        anchors.centerIn: parent
        text: button.label
        textFormat: Text.PlainText
        color: button.muted ? "#FFB8AFAA" : "white"
        font.pixelSize: 14
        font.weight: 600
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (typeof button.action === "function") button.action()
    }
}
