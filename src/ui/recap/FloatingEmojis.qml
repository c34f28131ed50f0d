import QtQuick
import Ombla

// Emojis rising through the slide over and over with the slide clock,
// fading in and out. Where each one stands is drawn once from the list
// (the same list always lies the same way); a frame only moves them. The
// layer takes no presses: they reach the story below.
Item {
    id: root
    property var clock: null
    property var emojis: []
    property int count: 14

    enabled: false
    readonly property var particles: StoryMotion.particles(emojis, count)
    readonly property real v: clock ? clock.value : 0

    Repeater {
        model: root.particles
        Text {
            required property var modelData
            readonly property real p: {
                var q = 1.6 * root.v + modelData.phase
                return q - Math.floor(q)
            }
            objectName: "floating-emoji"
            text: modelData.emoji
            textFormat: Text.PlainText
            font.pixelSize: modelData.size
            x: modelData.x * (root.width - modelData.size)
            y: root.height * (1.05 - 1.1 * p)
            opacity: Math.max(0, Math.min(1, 0.45 * Math.sin(p * Math.PI)))
            // The glyph is drawn once; a frame moves and fades its picture.
            layer.enabled: true
        }
    }
}
