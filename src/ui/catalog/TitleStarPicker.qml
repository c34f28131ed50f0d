import QtQuick
import Ombla

// Picks half stars: the left half of a star gives its half, the right half
// the whole star. It shows the value under the pointer while there is one.
Item {
    id: picker
    property real value: 0
    property real size: 34
    // Called with the picked value.
    property var picked: null
    property var hoverValue: undefined

    objectName: "star-picker"
    implicitWidth: stars.implicitWidth
    implicitHeight: stars.implicitHeight

    StarRow {
        id: stars
        value: picker.hoverValue !== undefined ? picker.hoverValue : picker.value
        size: picker.size
        scale: mouse.containsMouse ? 1.04 : 1
        Behavior on scale { NumberAnimation { duration: 150 } }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPositionChanged: function(m) { picker.hoverValue = RatingLook.starAt(m.x, picker.size) }
        onExited: picker.hoverValue = undefined
        onClicked: function(m) {
            if (picker.picked)
                picker.picked(RatingLook.starAt(m.x, picker.size))
        }
    }
}
