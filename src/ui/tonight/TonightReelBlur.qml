import QtQuick
import Qt5Compat.GraphicalEffects

// Motion blur along x over a sibling item while `sigma` > 0: the item taken
// at half its size, blurred there with a line of even weights as wide as a
// Gaussian of that sigma, and drawn twice as large in its place (the item
// itself is hidden meanwhile). The blur's samples run over a quarter of the
// pixels; a moving blur hides the detail lost.
Item {
    id: blur
    // A sibling: the blur takes its place in their parent.
    property Item source: null
    property real sigma: 0

    visible: source !== null && source.visible && sigma > 0
    x: source ? source.x : 0
    y: source ? source.y : 0
    width: source ? source.width / 2 : 0
    height: source ? source.height / 2 : 0
    transformOrigin: Item.TopLeft
    scale: 2

    ShaderEffectSource {
        id: half
        visible: false
        sourceItem: blur.source
        hideSource: blur.visible
        live: blur.visible
        smooth: true
        textureSize: Qt.size(Math.ceil(blur.width), Math.ceil(blur.height))
    }
    DirectionalBlur {
        anchors.fill: parent
        source: half
        // The effect's 0 runs along y; 90 runs along x.
        angle: 90
        // Sigma times the square root of 12, in the half-size pixels.
        length: blur.sigma * 3.464 / 2
        samples: 8
        // Drawn into a half-size texture, which the scale then stretches.
        cached: true
    }
}
