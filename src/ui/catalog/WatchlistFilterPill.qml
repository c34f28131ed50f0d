import QtQuick
import Ombla

// One filter of the shared list: its label and how many entries it keeps.
// A changed count fades and shrinks out as the new one comes in.
Rectangle {
    id: pill
    property string label: ""
    property int count: 0
    property bool selected: false
    property bool heart: false
    signal tapped()

    readonly property bool hovered: mouse.containsMouse
    width: row.implicitWidth + 28
    height: 36
    radius: height / 2
    color: selected ? "white" : (hovered ? "#33FFFFFF" : "#1AFFFFFF")
    Behavior on color { ColorAnimation { duration: 220 } }
    Accessible.role: Accessible.Button
    Accessible.name: label

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: pill.heart
            text: "♥"
            color: pill.selected ? "#FFFF4F8B" : "#FFFFB3D1"
            font.pixelSize: 14
            Behavior on color { ColorAnimation { duration: 220 } }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            textFormat: Text.PlainText
            color: pill.selected ? "black" : "white"
            font.pixelSize: 14
            font.weight: pill.selected ? Font.Bold : Font.Medium
            Behavior on color { ColorAnimation { duration: 220 } }
        }
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(shownCount.implicitWidth, oldCount.implicitWidth)
            height: shownCount.implicitHeight
            Text {
                id: oldCount
                opacity: 0
                color: shownCount.color
                font.pixelSize: 12
            }
            Text {
                id: shownCount
                objectName: "count"
                text: pill.count
                opacity: 0.6
                color: pill.selected ? "black" : "white"
                font.pixelSize: 12
            }
        }
    }
    property int _lastCount: count
    onCountChanged: {
        oldCount.text = _lastCount
        _lastCount = count
        swap.restart()
    }
    ParallelAnimation {
        id: swap
        NumberAnimation { target: oldCount; property: "opacity"; from: 0.6; to: 0; duration: 250 }
        NumberAnimation { target: oldCount; property: "scale"; from: 1; to: 0.6; duration: 250 }
        NumberAnimation { target: shownCount; property: "opacity"; from: 0; to: 0.6; duration: 250 }
        NumberAnimation { target: shownCount; property: "scale"; from: 0.6; to: 1; duration: 250 }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: pill.tapped()
    }
}
