import QtQuick
import QtQuick.Shapes
import Ombla

// The coloured box artwork sits on: one of five diagonal gradients chosen
// by seed, with an optional label.
Item {
    id: root
    property string label: ""
    property int seed: 0

    readonly property var colours: Art.placeholderGradient(seed)

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: root.width; y2: root.height
                GradientStop { position: 0; color: root.colours[0] }
                GradientStop { position: 1; color: root.colours[1] }
            }
            startX: 0; startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathLine { x: 0; y: root.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Text {
        anchors.fill: parent
        anchors.margins: 8
        visible: root.label.length > 0
        text: root.label
        textFormat: Text.PlainText
        color: "#FFB8AFAA"
        font.weight: 700
        font.pixelSize: Math.max(11, Math.min(22, root.width / 10))
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
}
