import QtQuick
import Ombla

// One choice of a row of chips (a role, an invite policy): filled while
// selected; a tap on a chosen chip does nothing.
Rectangle {
    id: chip
    property string label: ""
    property bool selected: false
    signal chosen()

    implicitWidth: text.implicitWidth + 28
    implicitHeight: 32
    radius: height / 2
    color: selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.22)
                    : mouse.containsMouse ? "#1AFFFFFF" : "transparent"
    border.width: 1
    border.color: selected ? Theme.accent : "#FF3A3033"
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checked: selected

    Text {
        id: text
        anchors.centerIn: parent
        text: chip.label
        textFormat: Text.PlainText
        color: chip.selected ? "white" : "#FFB8AFAA"
        font.pixelSize: 13
        font.weight: chip.selected ? 700 : 500
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: chip.selected ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: {
            if (!chip.selected)
                chip.chosen()
        }
    }
}
