import QtQuick

// The ring under a badge: a faint track, and from twelve o'clock clockwise
// an arc of value × 360° with round ends. It paints again only when the
// value or the colour differs from what it last painted.
Canvas {
    id: ring
    property real value: 0
    property real stroke: 5
    property color colour: "#FFF5C518"

    property real paintedValue: -1
    property color paintedColour: "transparent"
    property int paints: 0

    renderStrategy: Canvas.Cooperative
    onValueChanged: maybePaint()
    onColourChanged: maybePaint()
    onWidthChanged: requestPaint()
    function maybePaint() {
        if (value !== paintedValue || !Qt.colorEqual(colour, paintedColour))
            requestPaint()
    }

    onPaint: {
        var ctx = getContext("2d")
        ctx.reset()
        var r = Math.min(width, height) / 2 - stroke / 2
        ctx.lineWidth = stroke
        ctx.strokeStyle = "#22FFFFFF"
        ctx.beginPath()
        ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
        ctx.stroke()
        if (value > 0) {
            ctx.strokeStyle = colour
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + value * 2 * Math.PI)
            ctx.stroke()
        }
        paintedValue = value
        paintedColour = colour
        paints++
    }
}
