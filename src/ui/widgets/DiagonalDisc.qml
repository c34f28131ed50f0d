import QtQuick

// A disc filling its box with a gradient from the top-left to the
// bottom-right corner. Drawn as a round rectangle turned by 45°: a circle
// keeps its shape, and its top-to-bottom gradient then runs along the
// diagonal. The disc's edge meets the corner-to-corner gradient at
// (1 - 1/√2) / 2 and at 1 minus that, so those are the colours at its two
// ends. (A shape path drew the same but cost many times more to make, and
// lists show many avatars.)
Item {
    id: root
    property color from
    property color to

    readonly property real _edge: (1 - Math.SQRT1_2) / 2
    function _mix(t) {
        return Qt.rgba(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                       from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t)
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        rotation: -45
        antialiasing: true
        gradient: Gradient {
            GradientStop { position: 0; color: root._mix(root._edge) }
            GradientStop { position: 1; color: root._mix(1 - root._edge) }
        }
    }
}
