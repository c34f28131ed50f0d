import QtQuick
import QtQuick.Controls
import Ombla

// A single choice among a few values, exactly one selected, without a
// check mark. Choices are {value, label}.
Row {
    id: seg
    property var choices: []
    property string value: ""
    property string keyPrefix: ""
    signal picked(string value)

    Repeater {
        model: seg.choices
        delegate: Rectangle {
            readonly property bool selected: modelData.value === seg.value
            objectName: seg.keyPrefix.length > 0 ? seg.keyPrefix + "-" + modelData.value : ""
            width: label.implicitWidth + 28
            height: 32
            radius: 6
            color: selected ? Theme.slot(7) : "#FF2A2326"
            border.color: "#FF3A3134"
            Label {
                id: label
                anchors.centerIn: parent
                text: modelData.label
                textFormat: Text.PlainText
                color: parent.selected ? "#FF0B0809" : "#FFF4EEEB"
                font.pixelSize: 13
            }
            MouseArea {
                anchors.fill: parent
                onClicked: if (!parent.selected) seg.picked(modelData.value)
            }
        }
    }
}
