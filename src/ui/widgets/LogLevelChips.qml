import QtQuick
import Ombla

// The level filter of a log list: five choices in a wrapping row. The
// using screen keeps the selection and decides what each choice filters.
Flow {
    id: chips

    // The selected level text; undefined (or null) selects "All".
    property var selected
    // Keeps the chips of two rows on one screen apart: each chip's
    // objectName is this, "-" and its value ("all" for "All").
    property string keyPrefix: "log-level"

    // Every tap, the selected chip's included; value is undefined for "All".
    signal levelSelected(var value)

    // The chip colours, in one place until the theme provides them.
    readonly property color fillColor: "#FF1E181A"
    readonly property color borderColor: "#FF3A3134"
    readonly property color textColor: "#FFB8AFAA"
    readonly property color selectedFillColor: "#FF3A2A2D"
    readonly property color selectedBorderColor: "#FFFF5A5F"
    readonly property color selectedTextColor: "#FFF4EEEB"

    spacing: 8

    Repeater {
        model: LogViewRules.levelChoices(chips.keyPrefix, chips.selected)

        delegate: Rectangle {
            id: chip

            required property var modelData
            readonly property bool checked: modelData.selected

            objectName: modelData.key
            implicitWidth: chipLabel.implicitWidth + 24
            implicitHeight: chipLabel.implicitHeight + 12
            radius: height / 2
            color: checked ? chips.selectedFillColor : chips.fillColor
            border.width: 1
            border.color: checked ? chips.selectedBorderColor : chips.borderColor
            activeFocusOnTab: true

            Accessible.role: Accessible.RadioButton
            Accessible.name: modelData.label
            Accessible.checked: checked

            Keys.onSpacePressed: chips.levelSelected(modelData.value)
            Keys.onReturnPressed: chips.levelSelected(modelData.value)

            Text {
                id: chipLabel
                anchors.centerIn: parent
                text: chip.modelData.label
                color: chip.checked ? chips.selectedTextColor : chips.textColor
                font.pixelSize: 13
                font.weight: chip.checked ? Font.DemiBold : Font.Normal
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: chips.levelSelected(chip.modelData.value)
            }
        }
    }
}
