import QtQuick
import Ombla

// Five stars picked in halves: the left part of a star (x below 26) is a
// half, the rest the whole star. The press picks; there is no way back to 0.
Row {
    id: root
    property real value: 0
    property real size: 52
    // Where the pointer is, while it is over a star.
    property var hover: undefined
    readonly property real shown: hover !== undefined ? hover : value
    signal picked(real stars)

    function valueAt(index, x) { return x < 26 ? index + 0.5 : index + 1 }

    Repeater {
        model: 5
        StarIcon {
            id: star
            required property int index
            objectName: "star-" + index
            fill: root.shown - index
            size: root.size
            scale: root.shown >= index + 0.5 ? 1.08 : 1
            Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onPositionChanged: (mouse) => root.hover = root.valueAt(star.index, mouse.x)
                onEntered: root.hover = root.valueAt(star.index, mouseX)
                onExited: root.hover = undefined
                onPressed: (mouse) => root.picked(root.valueAt(star.index, mouse.x))
            }
        }
    }
}
