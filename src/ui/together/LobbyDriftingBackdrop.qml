import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The title's art behind the lobby, blurred once per picture; a 24 s
// animation that runs forth and back scales and drifts the blurred layer
// sideways, so the blur is never worked out again per frame.
Item {
    id: root
    property string path: ""
    property var seed: undefined
    property real drift: 0
    clip: true

    SequentialAnimation on drift {
        loops: Animation.Infinite
        running: root.visible && root.path !== ""
        NumberAnimation { from: 0; to: 1; duration: 24000; easing.type: Easing.InOutSine }
        NumberAnimation { from: 1; to: 0; duration: 24000; easing.type: Easing.InOutSine }
    }

    ArtView {
        id: art
        anchors.fill: parent
        path: root.path
        artWidth: 780
        seed: root.seed
        visible: false
    }
    GaussianBlur {
        objectName: "lobby-backdrop-blur"
        width: parent.width
        height: parent.height
        source: art
        // A Gaussian of sigma 22, taken out to about three sigmas.
        deviation: 22
        radius: 64
        samples: 129
        // The blurred picture is kept; only its transform moves: it grows
        // around a point that wanders from 0.3 left of the middle to 0.3
        // right of it, so it always covers the screen.
        cached: true
        transform: Scale {
            origin.x: width * (0.5 + 0.5 * (0.6 * root.drift - 0.3))
            origin.y: height / 2
            xScale: 1.12 + 0.06 * root.drift
            yScale: 1.12 + 0.06 * root.drift
        }
    }
}
