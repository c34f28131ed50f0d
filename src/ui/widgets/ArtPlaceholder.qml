import QtQuick
import Ombla

// The coloured box artwork sits on: one of five diagonal gradients chosen
// by seed, with an optional label. The gradients are five small shared
// pictures stretched over the box, so a wall of posters costs five textures.
Item {
    id: root
    property string label: ""
    property int seed: 0

    Image {
        anchors.fill: parent
        source: Art.placeholderSource(root.seed)
        fillMode: Image.Stretch
        smooth: true
    }

    // Most placeholders have no label; only those that do make a text.
    Loader {
        anchors.fill: parent
        anchors.margins: 8
        active: root.label.length > 0
        sourceComponent: Text {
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
}
