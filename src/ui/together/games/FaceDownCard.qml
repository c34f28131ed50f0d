import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// A sealed rating: a card lying face down with a lock on it.
Item {
    objectName: "face-down-card"
    width: 150
    height: 200

    RectangularGlow {
        anchors.fill: card
        glowRadius: 30
        spread: 0.05
        cornerRadius: card.radius + glowRadius
        color: "#88FF5A36"
    }
    // The card's shape, the mask of its gradient.
    Rectangle {
        id: card
        anchors.fill: parent
        radius: 16
        visible: false
    }
    LinearGradient {
        anchors.fill: parent
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        source: card
        gradient: Gradient {
            GradientStop { position: 0; color: "#FFB8321C" }
            GradientStop { position: 1; color: "#FF4A1409" }
        }
    }
    KitIcon {
        anchors.centerIn: parent
        name: "lock"
        size: 40
        color: "#B3FFFFFF"
    }
}
