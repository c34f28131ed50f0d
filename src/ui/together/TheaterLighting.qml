import QtQuick
import Ombla

// The glow of a session's theater theme over the lobby's backdrop: the
// theme's colour falling from the top.
Rectangle {
    property color tint: "transparent"
    objectName: "theater-lighting"
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.rgba(tint.r, tint.g, tint.b, 0.35) }
        GradientStop { position: 0.6; color: Qt.rgba(tint.r, tint.g, tint.b, 0.08) }
        GradientStop { position: 1; color: "transparent" }
    }
}
