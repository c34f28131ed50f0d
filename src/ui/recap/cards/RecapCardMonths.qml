import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

RecapCardColumn {
    id: body
    property var content: ({})
    readonly property bool hasPeak: content.heading !== ""
    RecapCardFree {}
    RecapCardKicker { visible: body.hasPeak; text: "MONTH BY MONTH" }
    Item { implicitHeight: 8; visible: body.hasPeak }
    RecapCardHeading { visible: body.hasPeak; text: content.heading }
    Item { implicitHeight: 28; visible: body.hasPeak }
    Row {
        visible: body.hasPeak
        Layout.fillWidth: true
        Layout.preferredHeight: 220
        Repeater {
            model: content.bars || []
            Item {
                width: body.width / 12
                height: 220
                Label {
                    id: letter
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    text: modelData.letter
                    font.pixelSize: 13
                    font.weight: modelData.peak ? Font.Black : Font.Medium
                    color: modelData.peak ? "white" : "#FFB8AFAA"
                }
                Rectangle {
                    x: 4
                    width: parent.width - 8
                    height: modelData.height
                    anchors.bottom: letter.top
                    anchors.bottomMargin: 8
                    radius: 5
                    gradient: Gradient {
                        GradientStop { position: 0; color: modelData.peak ? "#FFFFB53D" : "#88FFFFFF" }
                        GradientStop { position: 1; color: modelData.peak ? "#FFFF5A36" : "#55FFFFFF" }
                    }
                }
            }
        }
    }
    RecapCardFree {}
    RecapCardKicker { visible: (content.chips || []).length > 0; text: "STREAKS & BADGES" }
    Item { implicitHeight: 12; visible: (content.chips || []).length > 0 }
    Flow {
        visible: (content.chips || []).length > 0
        Layout.fillWidth: true
        spacing: 10
        Repeater {
            model: content.chips || []
            RecapCardChip { emoji: modelData.emoji; text: modelData.text }
        }
    }
}
