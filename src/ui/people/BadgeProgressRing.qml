import QtQuick

// A progress ring around a child: the value (clamped to 0..1) grows from 0
// over 900 ms when first shown, and from what it shows to a new value.
Item {
    id: ring
    property real value: 0
    property real size: 84
    property real stroke: 5
    property color colour: "#FFF5C518"
    default property alias content: middle.data

    readonly property real target: Math.max(0, Math.min(1, value))
    property real shown: 0
    readonly property alias painter: painter

    implicitWidth: size
    implicitHeight: size
    Component.onCompleted: { grow.to = target; grow.restart() }
    onTargetChanged: { grow.to = target; grow.restart() }
    NumberAnimation {
        id: grow
        target: ring
        property: "shown"
        duration: 900
        easing.type: Easing.OutCubic
    }

    BadgeRingPainter {
        id: painter
        anchors.fill: parent
        value: ring.shown
        stroke: ring.stroke
        colour: ring.colour
    }
    Item {
        id: middle
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
