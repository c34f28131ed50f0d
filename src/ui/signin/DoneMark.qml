import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The large round confirmation mark of the sign-in screens: an icon on the
// look's warm gradient, popping into place.
Item {
    id: mark
    property string icon: "check"

    width: 64
    height: 64
    scale: 0.6
    NumberAnimation on scale {
        from: 0.6
        to: 1
        duration: 520
        easing.type: Easing.OutElastic
    }

    RectangularGlow {
        anchors.fill: disc
        glowRadius: 15
        cornerRadius: disc.radius + glowRadius
        color: Qt.rgba(1, 0.71, 0.24, 0.35)
    }
    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: disc.width; height: disc.height; radius: disc.radius }
        }
        LinearGradient {
            anchors.fill: parent
            start: Qt.point(0, 0)
            end: Qt.point(width, height)
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.slot(9) }
                GradientStop { position: 0.35; color: Theme.slot(7) }
                GradientStop { position: 1; color: Theme.slot(11) }
            }
        }
    }
    KitIcon {
        anchors.centerIn: parent
        name: mark.icon
        size: 32
        color: "#FF0B0809"
    }
}
