import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The room of a session's theater theme over the lobby's backdrop: a dim
// wall darker at the floor, the night sky of a starry theme, and the
// theme's light glowing from above and, fainter, from below.
Item {
    id: lighting
    property string theme: ""
    readonly property var look: TheaterLooks.theme(theme)
    readonly property color light: look.light ? look.light : "transparent"
    readonly property color wall: look.wall ? look.wall : "transparent"
    readonly property real shorter: Math.min(width, height)
    objectName: "theater-lighting-" + theme
    // Never takes pointer input.
    enabled: false

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(lighting.wall.r, lighting.wall.g, lighting.wall.b, 0.35) }
            GradientStop { position: 0.5; color: Qt.rgba(lighting.wall.r, lighting.wall.g, lighting.wall.b, 0.10) }
            GradientStop { position: 1; color: Qt.rgba(lighting.wall.r, lighting.wall.g, lighting.wall.b, 0.70) }
        }
    }
    StarsPainter {
        objectName: "theater-stars"
        anchors.fill: parent
        visible: lighting.look.stars === true
        seed: 7
        density: 1
    }
    RadialGradient {
        objectName: "theater-glow-top"
        anchors.fill: parent
        verticalOffset: -1.15 * height / 2
        horizontalRadius: 0.95 * lighting.shorter
        verticalRadius: horizontalRadius
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(lighting.light.r, lighting.light.g, lighting.light.b, 0.28) }
            GradientStop { position: 0.55; color: Qt.rgba(lighting.light.r, lighting.light.g, lighting.light.b, 0.06) }
            GradientStop { position: 1; color: Qt.rgba(lighting.light.r, lighting.light.g, lighting.light.b, 0) }
        }
    }
    RadialGradient {
        objectName: "theater-glow-bottom"
        anchors.fill: parent
        verticalOffset: 1.3 * height / 2
        horizontalRadius: 0.8 * lighting.shorter
        verticalRadius: horizontalRadius
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(lighting.light.r, lighting.light.g, lighting.light.b, 0.14) }
            GradientStop { position: 1; color: Qt.rgba(lighting.light.r, lighting.light.g, lighting.light.b, 0) }
        }
    }
}
