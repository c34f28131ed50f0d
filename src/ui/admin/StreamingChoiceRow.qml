import QtQuick
import QtQuick.Controls
import Ombla

// A labelled row of choice chips: the chip whose value is the current one
// shows selected; a tap on any chip, the selected one too, picks it.
Column {
    id: row
    property string label: ""
    // [{value, label}] in order.
    property var choices: []
    property var current
    property string key: ""
    property var pickAction: null
    spacing: 6

    Text {
        text: row.label
        textFormat: Text.PlainText
        color: "#FFF4EEEB"
        font.pixelSize: 15
        font.weight: 600
    }
    Flow {
        width: row.width
        spacing: 8
        Repeater {
            model: row.choices
            delegate: Rectangle {
                id: chip
                required property var modelData
                readonly property bool selected: modelData.value === row.current
                objectName: row.key + "-" + modelData.value
                implicitWidth: chipLabel.implicitWidth + 24
                implicitHeight: chipLabel.implicitHeight + 12
                radius: height / 2
                color: selected ? "#FF3A2A2D" : "#FF1E181A"
                border.width: 1
                border.color: selected ? Theme.accent : "#FF3A3134"
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label
                Accessible.checked: selected
                Text {
                    id: chipLabel
                    anchors.centerIn: parent
                    text: chip.modelData.label
                    textFormat: Text.PlainText
                    color: chip.selected ? "#FFF4EEEB" : "#FFB8AFAA"
                    font.pixelSize: 13
                    font.weight: chip.selected ? Font.DemiBold : Font.Normal
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (typeof row.pickAction === "function")
                            row.pickAction(chip.modelData.value)
                    }
                }
            }
        }
    }
}
