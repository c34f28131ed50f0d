import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// A title's poster at 2 : 3 with its name as the placeholder.
Item {
    id: poster
    property var title: null
    property real radius: 8
    implicitHeight: width * 1.5
    RectangularGlow {
        anchors.fill: art
        glowRadius: 10
        color: "#88000000"
        cornerRadius: poster.radius + glowRadius
    }
    ArtView {
        id: art
        anchors.fill: parent
        path: poster.title && poster.title.poster ? poster.title.poster : ""
        artWidth: 342
        label: poster.title ? poster.title.name : ""
        showLabel: true
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: art.width; height: art.height; radius: poster.radius }
        }
    }
}
