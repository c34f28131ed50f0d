import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The amber ring and glow around a focused control, made by the control
// while they show. The ring's colour is the amber scaled by the strength,
// as a colour animation from transparent to amber draws it.
Item {
    id: ring
    required property Item control
    anchors.fill: parent
    anchors.margins: -4

    RectangularGlow {
        anchors.fill: parent
        glowRadius: 14
        spread: 0.1
        cornerRadius: Math.min(ring.control.radius + 4 + glowRadius, Math.min(width, height) / 2)
        color: "#66FFB53D"
        opacity: ring.control.glow
    }
    Rectangle {
        objectName: "tvFocusRing"
        anchors.fill: parent
        radius: Math.min(ring.control.radius + 4, Math.min(width, height) / 2)
        color: "transparent"
        border.width: 4
        border.color: Qt.rgba(ring.control.glow, ring.control.glow * 181 / 255,
                              ring.control.glow * 61 / 255, ring.control.glow)
    }
}
