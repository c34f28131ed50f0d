import QtQuick
import Ombla

// The coloured box artwork sits on: one of five diagonal gradients chosen
// by seed, with an optional label. The gradients are five small shared
// pictures stretched over the box, so a wall of posters costs five textures.
// It is two items, the picture and its text, since a page of posters makes
// one per card.
Image {
    id: root
    property string label: ""
    property int seed: 0

    source: Art.placeholderSource(root.seed)
    fillMode: Image.Stretch
    smooth: true

    // Most placeholders have no label: an empty text is neither laid out
    // nor drawn.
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
