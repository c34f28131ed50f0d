import QtQuick
import Ombla

// One tab of the requests screen: icon, label, an underline when chosen
// and an optional count.
Item {
    id: tab
    property string label: ""
    property string icon: ""
    property bool selected: false
    property int count: -1
    signal clicked()
    readonly property color ink: selected || mouse.containsMouse ? "white" : "#FFB8AFAA"
    implicitWidth: row.implicitWidth + 8
    implicitHeight: row.implicitHeight + 16

    Row {
        id: row
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        KitIcon { name: tab.icon; size: 20; color: tab.ink; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: tab.label
            color: tab.ink
            font.pixelSize: 16
            font.weight: tab.selected ? Font.Bold : Font.Normal
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            objectName: "tab-count"
            visible: tab.count >= 0
            width: countText.implicitWidth + 12
            height: 20
            radius: 10
            color: "#FF3A3335"
            anchors.verticalCenter: parent.verticalCenter
            Text { id: countText; anchors.centerIn: parent; text: String(tab.count); color: "white"; font.pixelSize: 12 }
        }
    }
    Rectangle {
        visible: tab.selected
        anchors.bottom: parent.bottom
        width: parent.width
        height: 3
        color: Theme.slot(7)
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tab.clicked()
    }
}
