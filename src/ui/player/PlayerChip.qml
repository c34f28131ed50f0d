import QtQuick
import QtQuick.Controls
import Ombla

// A small notice centred 90 from the top of the player; never takes a
// click from the video.
Rectangle {
    id: chip
    property string text: ""
    property bool spinning: false
    property real fontSize: 15

    anchors.horizontalCenter: parent.horizontalCenter
    y: 90
    width: row.implicitWidth + 32
    height: 40
    radius: 20
    color: "#CC1A1A1A"

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        BusyIndicator {
            visible: chip.spinning
            running: chip.spinning && chip.visible
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: chip.fontSize
            font.weight: Font.DemiBold
        }
    }
}
