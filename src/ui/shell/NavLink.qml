import QtQuick
import Ombla

// One link of the top bar, with an optional count pill after its label.
Item {
    id: link
    property string label
    property bool active: false
    property var count: undefined
    property bool compact: false
    property bool hovered: mouse.containsMouse
    signal tapped()

    implicitWidth: row.implicitWidth
    implicitHeight: 36

    Row {
        id: row
        spacing: 6
        anchors.verticalCenter: parent.verticalCenter
        Text {
            objectName: "linkLabel"
            text: link.label
            font.family: "Roboto"
            font.pixelSize: link.compact ? 13.5 : 14.5
            font.weight: link.active ? Font.Bold : Font.Normal
            color: link.active ? "#FFFFFFFF" : (link.hovered ? "#FFB3B3B3" : "#FFE5E5E5")
            anchors.verticalCenter: parent.verticalCenter
            Behavior on color { ColorAnimation { duration: 200 } }
        }
        Rectangle {
            objectName: "countPill"
            visible: link.count !== undefined
            radius: height / 2
            color: Theme.accent
            height: 16
            width: Math.max(height, countText.implicitWidth + 10)
            anchors.verticalCenter: parent.verticalCenter
            Text {
                id: countText
                objectName: "countText"
                anchors.centerIn: parent
                text: link.count !== undefined ? String(link.count) : ""
                font.pixelSize: 11
                font.weight: Font.Bold
                color: "#FF0B0809"
            }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.tapped()
    }
}
