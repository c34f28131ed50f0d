import QtQuick
import Ombla

// A request's state as a pill in its tone's colour: solid over artwork,
// tinted elsewhere.
Rectangle {
    id: chip
    property string label: ""
    property string tone: "waiting"
    property bool solid: false
    property real fontSize: 12
    // The label is cut with an ellipsis past this width.
    property real maxLabelWidth: 100000
    readonly property var look: RequestRules.tone(tone)
    readonly property color toneColor: look.color

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    radius: 20
    color: solid ? "#E60B0809" : Qt.rgba(toneColor.r, toneColor.g, toneColor.b, 0.14)
    border.color: Qt.rgba(toneColor.r, toneColor.g, toneColor.b, 0.6)
    border.width: 1

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        KitIcon { name: chip.look.icon; size: chip.fontSize + 3; color: chip.toneColor }
        Text {
            objectName: "request-chip-label"
            width: Math.min(implicitWidth, chip.maxLabelWidth)
            text: chip.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: chip.toneColor
            font.pixelSize: chip.fontSize
            font.weight: Font.Bold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
