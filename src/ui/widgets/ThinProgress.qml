import QtQuick
import Ombla

// A thin bar with rounded ends; the fill covers `value` (held to 0..1).
Item {
    id: root
    property real value: 0
    property color fillColor: Theme.slot(7)
    property color trackColor: "#66FFFFFF"
    readonly property real fraction: KitRules.fraction(value)

    implicitHeight: 4
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: root.height
        color: root.trackColor
    }
    Rectangle {
        objectName: "progressFill"
        height: parent.height
        width: parent.width * root.fraction
        radius: root.height
        color: root.fillColor
        visible: width > 0
    }
}
