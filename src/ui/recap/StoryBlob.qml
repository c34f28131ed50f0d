import QtQuick
import Qt5Compat.GraphicalEffects

// A soft glow: a disc fading from the colour at 55 % in its middle to
// nothing at its rim. Its picture is made once; moving it only moves it.
RadialGradient {
    id: blob
    property color tint: "white"
    horizontalRadius: width / 2
    verticalRadius: height / 2
    cached: true
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.rgba(blob.tint.r, blob.tint.g, blob.tint.b, 0.55) }
        GradientStop { position: 1; color: Qt.rgba(blob.tint.r, blob.tint.g, blob.tint.b, 0) }
    }
}
