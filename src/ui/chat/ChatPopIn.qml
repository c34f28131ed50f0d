import QtQuick
import Ombla

// A bubble's entrance: over 520 ms with a slight overshoot it rises 14 px
// into place, grows from 0.85 to full size at its bottom-left corner and
// fades in.
Item {
    id: root
    default property alias content: box.data
    property real t: 0

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height
    // The column grows and shrinks smoothly.
    height: implicitHeight * _grow
    property real _grow: 0
    clip: false

    NumberAnimation on t {
        from: 0; to: 1; duration: 520; running: true
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.175, 0.885, 0.32, 1.275, 1, 1]
    }
    NumberAnimation on _grow { from: 0; to: 1; duration: 250; running: true }

    Item {
        id: box
        anchors.bottom: parent.bottom
        width: root.implicitWidth
        height: root.implicitHeight
        opacity: Math.max(0, Math.min(1, root.t))
        transform: [
            Scale {
                origin.x: 0
                origin.y: box.height
                xScale: 0.85 + 0.15 * root.t
                yScale: 0.85 + 0.15 * root.t
            },
            Translate { y: (1 - root.t) * 14 }
        ]
    }
}
