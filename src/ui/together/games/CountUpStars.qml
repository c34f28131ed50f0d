import QtQuick
import Ombla

// Stars that count up to a rating in half steps: nothing for the delay,
// then an ease-out over the rest of 1900 ms, with the value beside them.
Row {
    id: root
    property real stars: 0
    property real size: 24
    property int delay: 700
    property real t: 0
    readonly property real shown: GameLook.countUp(stars, t)
    spacing: 2

    NumberAnimation on t { from: 0; to: 1; duration: 1900 }

    Repeater {
        model: 5
        StarIcon {
            required property int index
            fill: root.shown - index
            size: root.size
        }
    }
    // Figures of one width: the number keeps its place while it counts.
    Item {
        width: widest.width + 8
        height: value.implicitHeight
        anchors.verticalCenter: parent.verticalCenter
        TextMetrics { id: widest; font: value.font; text: "0.0" }
        Text {
            id: value
            objectName: "count-up-value"
            anchors.right: parent.right
            text: root.shown.toFixed(1)
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: root.size * 0.8
            font.bold: true
            font.family: "DejaVu Sans Mono"
        }
    }
}
