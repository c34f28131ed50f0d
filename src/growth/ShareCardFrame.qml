import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The frame both share pictures are drawn in: 600 by 337.5 (16 : 9), the
// dark ground with an amber glow past the top right and a pink one past
// the bottom left, and the content inset from the edges.
Item {
    id: frame
    default property alias content: inner.data
    width: 600
    height: 337.5

    readonly property real shorter: Math.min(width, height)

    Rectangle {
        anchors.fill: parent
        color: "#FF0B0809"
    }
    RadialGradient {
        anchors.fill: parent
        horizontalOffset: 0.95 * frame.width / 2
        verticalOffset: -1.1 * frame.height / 2
        horizontalRadius: 1.3 * frame.shorter
        verticalRadius: 1.3 * frame.shorter
        gradient: Gradient {
            GradientStop { position: 0; color: "#55FFB53D" }
            GradientStop { position: 0.5; color: "#00FFB53D" }
        }
    }
    RadialGradient {
        anchors.fill: parent
        horizontalOffset: -1.1 * frame.width / 2
        verticalOffset: 1.2 * frame.height / 2
        horizontalRadius: 1.1 * frame.shorter
        verticalRadius: 1.1 * frame.shorter
        gradient: Gradient {
            GradientStop { position: 0; color: "#33FF4F9A" }
            GradientStop { position: 0.5; color: "#00FF4F9A" }
        }
    }
    Item {
        id: inner
        x: 32
        y: 28
        width: frame.width - 64
        height: frame.height - 50
    }
}
