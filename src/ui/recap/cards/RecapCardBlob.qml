import QtQuick
import Qt5Compat.GraphicalEffects

// A glow: a disc fading from its colour at 60 % to nothing at the rim.
RadialGradient {
    property real diameter: 100
    property color tint: "white"
    width: diameter
    height: diameter
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.rgba(tint.r, tint.g, tint.b, 0.6) }
        GradientStop { position: 0.5; color: Qt.rgba(tint.r, tint.g, tint.b, 0) }
    }
}
