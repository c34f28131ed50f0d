import QtQuick
import Qt5Compat.GraphicalEffects

// The sun behind a clock card's content: a soft disc, yellow by day and
// orange at dawn and dusk.
RadialGradient {
    property string phase: "day"
    readonly property color sunColor: phase === "day" ? "#FFFFE08A" : "#FFFFB27A"
    width: 110
    height: 110
    gradient: Gradient {
        GradientStop { position: 0.0; color: Qt.rgba(sunColor.r, sunColor.g, sunColor.b, 0.9) }
        GradientStop { position: 0.5; color: Qt.rgba(sunColor.r, sunColor.g, sunColor.b, 0) }
    }
}
