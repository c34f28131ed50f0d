import QtQuick
import Ombla

// Small chips naming circles, tinted with each circle's colour; they wrap.
Flow {
    id: root
    property var circles: []
    spacing: 6

    Repeater {
        model: root.circles
        Rectangle {
            required property var modelData
            readonly property color tint: CircleLook.color(modelData.color)
            objectName: "circle-chip-" + modelData.id
            width: chipText.implicitWidth + 16
            height: 24
            radius: height / 2
            color: Qt.rgba(tint.r, tint.g, tint.b, 0.16)
            Text {
                id: chipText
                anchors.centerIn: parent
                text: modelData.label
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 12
            }
        }
    }
}
