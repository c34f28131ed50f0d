import QtQuick

// The ground of a slide: two glows of the slide's colours that drift
// towards the middle over the slide clock, under a vignette.
Item {
    id: bg
    property var colors: ["black", "black"]
    property var clock: null
    readonly property real v: clock ? clock.value : 0

    // A glow's box never outgrows the screen; the disc is the largest
    // circle that fits the box. (ax, ay) place the box: -1 at the top or
    // left edge, 1 at the bottom or right one. The disc as (centre x,
    // centre y, radius).
    function disc(across, ax, ay) {
        var boxW = Math.min(across, width)
        var boxH = Math.min(across, height)
        var d = Math.min(boxW, boxH)
        return Qt.vector4d((width - boxW) * (ax + 1) / 2 + boxW / 2,
                           (height - boxH) * (ay + 1) / 2 + boxH / 2, d / 2, 0)
    }
    function opaque(c) {
        var q = Qt.color(c)
        return Qt.rgba(q.r, q.g, q.b, 1)
    }

    // Where the shader cannot be drawn (the software scene graph), the
    // plain dark fill stands alone; elsewhere the shader covers it.
    Rectangle {
        anchors.fill: parent
        visible: GraphicsInfo.api === GraphicsInfo.Software
        color: "#FF0B0B0B"
    }
    // Fill, glows and vignette in one opaque pass of the window, their
    // colour worked out on a grid of cells about 60 pixels across: a tick
    // of the clock changes two centres and draws the window once.
    ShaderEffect {
        objectName: "story-ground"
        anchors.fill: parent
        blending: false
        mesh: GridMesh {
            resolution: Qt.size(Math.max(1, Math.ceil(bg.width / 60)), Math.max(1, Math.ceil(bg.height / 60)))
        }
        vertexShader: "qrc:/shaders/story_ground.vert.qsb"
        fragmentShader: "qrc:/shaders/story_ground.frag.qsb"
        readonly property size area: Qt.size(width, height)
        readonly property color firstTint: bg.opaque(bg.colors.length > 0 ? bg.colors[0] : "black")
        readonly property color lastTint: bg.opaque(bg.colors.length > 0 ? bg.colors[bg.colors.length - 1] : "black")
        readonly property vector4d firstDisc: bg.disc(900, -0.9 + 0.3 * bg.v, -0.8 + 0.2 * bg.v)
        readonly property vector4d lastDisc: bg.disc(1000, 0.95 - 0.35 * bg.v, 0.9 - 0.25 * bg.v)
        readonly property real vignetteRadius: 1.2 * Math.min(width, height)
    }
}
