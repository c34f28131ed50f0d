import QtQuick
import Qt5Compat.GraphicalEffects

// The ground of a slide: two glows of the slide's colours that drift
// towards the middle over the slide clock, under a vignette.
Item {
    id: bg
    property var colors: ["black", "black"]
    property var clock: null
    readonly property real v: clock ? clock.value : 0

    // A blob's box never outgrows the screen; the disc is the largest
    // circle that fits the box. (ax, ay) place the box: -1 at the top or
    // left edge, 1 at the bottom or right one.
    component Glow: StoryBlob {
        property real across: 900
        property real ax: 0
        property real ay: 0
        readonly property real boxW: Math.min(across, bg.width)
        readonly property real boxH: Math.min(across, bg.height)
        width: Math.min(boxW, boxH)
        height: width
        x: (bg.width - boxW) * (ax + 1) / 2 + (boxW - width) / 2
        y: (bg.height - boxH) * (ay + 1) / 2 + (boxH - height) / 2
    }

    // Nothing in the ground is sharper than a soft glow: it is drawn at
    // half the size each way and spread over the screen, a quarter of the
    // pixels for every tick it drifts.
    layer.enabled: true
    layer.smooth: true
    layer.textureSize: Qt.size(Math.max(1, Math.ceil(width / 2)), Math.max(1, Math.ceil(height / 2)))

    Rectangle {
        anchors.fill: parent
        color: "#FF0B0B0B"
    }
    Glow {
        objectName: "story-blob-first"
        tint: bg.colors.length > 0 ? bg.colors[0] : "black"
        across: 900
        ax: -0.9 + 0.3 * bg.v
        ay: -0.8 + 0.2 * bg.v
    }
    Glow {
        objectName: "story-blob-last"
        tint: bg.colors.length > 0 ? bg.colors[bg.colors.length - 1] : "black"
        across: 1000
        ax: 0.95 - 0.35 * bg.v
        ay: 0.9 - 0.25 * bg.v
    }
    RadialGradient {
        anchors.fill: parent
        cached: true
        horizontalRadius: 1.2 * Math.min(width, height)
        verticalRadius: horizontalRadius
        gradient: Gradient {
            GradientStop { position: 0; color: "#00000000" }
            GradientStop { position: 1; color: "#AA000000" }
        }
    }
}
