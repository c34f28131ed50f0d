import QtQuick
import Ombla

// A card that turns over about its vertical axis to show its back: 850 ms,
// overshooting a little at both ends. Made already flipped it shows the
// back at once; it moves only when `flipped` changes.
Item {
    id: card
    property Component front: null
    property Component back: null
    property bool flipped: false
    property int duration: 850
    // Of the animation's value, 0 (front) to 1 (back).
    property var curve: function(t) {
        var c1 = 1.70158, c2 = c1 * 1.525
        return t < 0.5 ? (Math.pow(2 * t, 2) * ((c2 + 1) * 2 * t - c2)) / 2
                       : (Math.pow(2 * t - 2, 2) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2
    }
    property real perspective: 0.0012

    property real t: 0
    readonly property real angle: Math.max(-0.1, Math.min(1.1, curve(t))) * Math.PI
    readonly property bool showingBack: angle > Math.PI / 2

    Component.onCompleted: { t = flipped ? 1 : 0; ready = true }
    property bool ready: false
    onFlippedChanged: {
        if (!ready)
            return
        turn.from = t
        turn.to = flipped ? 1 : 0
        turn.duration = Math.abs(turn.to - turn.from) * card.duration
        turn.restart()
    }
    NumberAnimation { id: turn; target: card; property: "t" }

    Item {
        id: face
        width: card.width
        height: card.height
        transform: Matrix4x4 {
            matrix: BadgeLook.turnY(card.angle, card.width / 2, card.height / 2, card.perspective)
        }
        Loader {
            anchors.fill: parent
            sourceComponent: card.front
            visible: !card.showingBack
        }
        // The back is itself turned by half a turn, so it reads right.
        Loader {
            objectName: "flip-back"
            anchors.fill: parent
            active: card.back !== null && (card.showingBack || card.flipped)
            sourceComponent: card.back
            visible: card.showingBack
            transform: Matrix4x4 { matrix: BadgeLook.turnY(Math.PI, card.width / 2, card.height / 2, 0) }
        }
    }
}
