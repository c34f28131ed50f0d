import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The look of a rating card: dark, a faint border, rounded; with `glow`
// a soft shadow in the accent colour.
Item {
    id: face
    property bool glow: false
    default property alias content: body.data
    RectangularGlow {
        anchors.fill: box
        visible: face.glow
        glowRadius: 12
        spread: 0
        cornerRadius: 10 + glowRadius
        color: Theme.accent
        opacity: 0.25
    }
    Rectangle {
        id: box
        anchors.fill: parent
        radius: 10
        color: "#FF1F191B"
        border.width: 1
        border.color: "#22FFFFFF"
    }
    Item { id: body; anchors.fill: parent; anchors.margins: 16 }
}
