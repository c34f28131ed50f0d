import QtQuick
import Ombla

// How long until a release: "in 3 h", or "Out now" in mint once it is out.
Rectangle {
    id: chip
    property var target: new Date()
    property var now: undefined
    readonly property string text: CardRules.countdown(target, now)
    readonly property bool out: text === "Out now"

    width: row.implicitWidth + 16
    height: row.implicitHeight + 8
    radius: height / 2
    color: out ? Qt.rgba(0x6F / 255, 0xF0 / 255, 0xD2 / 255, 0.9) : "#CC000000"
    border.width: out ? 0 : 1
    border.color: "#26FFFFFF"
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        KitIcon {
            name: chip.out ? "check" : "schedule"
            size: 12
            color: chip.out ? "black" : "white"
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "countdownText"
            text: chip.text
            textFormat: Text.PlainText
            color: chip.out ? "black" : "white"
            font.pixelSize: 11
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
