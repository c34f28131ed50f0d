import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// A loading placeholder: a light band travels across the box every 1400 ms.
Item {
    id: root
    property real radius: 8
    property real progress: 0 // the animation value, 0 to 1

    implicitWidth: 100
    implicitHeight: 20

    Rectangle {
        id: base
        anchors.fill: parent
        radius: root.radius
        color: "#FF221C1E"
        visible: false
    }
    Item {
        id: band
        anchors.fill: parent
        visible: false
        Rectangle {
            anchors.fill: parent
            color: "#FF221C1E"
        }
        // At value v the gradient runs from alignment 3v - 2 to 3v, that is
        // from x = (3v - 1) / 2 to (3v + 1) / 2 of the width.
        Rectangle {
            x: (3 * root.progress - 1) / 2 * root.width
            width: root.width
            height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#FF221C1E" }
                GradientStop { position: 0.5; color: "#FF2E2E2E" }
                GradientStop { position: 1; color: "#FF221C1E" }
            }
        }
    }
    OpacityMask {
        anchors.fill: parent
        source: band
        maskSource: base
    }

    NumberAnimation on progress {
        from: 0
        to: 1
        duration: 1400
        loops: Animation.Infinite
        running: root.visible
    }
}
