import QtQuick
import QtQuick.Controls
import Ombla

// The end cards' footer: "Done" closes them for everyone, the pill moves on.
Row {
    id: root
    property string nextLabel: ""
    property bool filled: false
    property int secondsLeft: 0
    property real progress: 0
    signal next()
    signal done()
    spacing: 14

    Rectangle {
        id: doneButton
        objectName: "end-done"
        anchors.verticalCenter: parent.verticalCenter
        width: doneRow.width + 24
        height: 40
        radius: 8
        color: doneMouse.containsMouse ? "#1AFFFFFF" : "transparent"
        ToolTip.visible: doneMouse.containsMouse
        ToolTip.text: "Close the end cards for everyone"
        Row {
            id: doneRow
            anchors.centerIn: parent
            spacing: 6
            KitIcon { name: "check"; size: 18; color: "#B3FFFFFF"; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Done"
                textFormat: Text.PlainText
                color: "#B3FFFFFF"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }
        MouseArea {
            id: doneMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.done()
        }
    }
    EndFlowNextButton {
        objectName: "end-next"
        anchors.verticalCenter: parent.verticalCenter
        label: root.nextLabel
        filled: root.filled
        secondsLeft: root.secondsLeft
        progress: root.progress
        onTapped: root.next()
    }
}
