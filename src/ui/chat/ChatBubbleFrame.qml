import QtQuick
import QtQuick.Shapes
import Ombla

// The rounded bubble of a chat message: 18 px corners, the tail corner
// 5 px when pointed; the user's own messages warm, the others' dark.
Item {
    id: root
    property bool mine: false
    property bool tailRight: false
    property bool pointed: false
    default property alias content: holder.data

    readonly property real _bl: !tailRight && pointed ? 5 : 18
    readonly property real _br: tailRight && pointed ? 5 : 18

    implicitWidth: holder.childrenRect.width + 28
    implicitHeight: holder.childrenRect.height + 19

    component Outline: ShapePath {
        property real inset: 0
        property real w: root.width
        property real h: root.height
        startX: 18; startY: inset
        PathLine { x: w - 18; y: inset }
        PathArc { x: w - inset; y: 18; radiusX: 18 - inset; radiusY: 18 - inset }
        PathLine { x: w - inset; y: h - root._br }
        PathArc { x: w - root._br; y: h - inset; radiusX: root._br - inset; radiusY: root._br - inset }
        PathLine { x: root._bl; y: h - inset }
        PathArc { x: inset; y: h - root._bl; radiusX: root._bl - inset; radiusY: root._bl - inset }
        PathLine { x: inset; y: 18 }
        PathArc { x: 18; y: inset; radiusX: 18 - inset; radiusY: 18 - inset }
    }

    Shape {
        // The soft shadow below.
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        opacity: 0.35
        Outline { fillColor: "black"; strokeWidth: -1 }
    }
    Shape {
        objectName: "bubble-shape"
        anchors.fill: parent
        Outline {
            strokeWidth: root.mine ? -1 : 1
            strokeColor: root.mine ? "transparent" : "#1FFFFFFF"
            // A transparent fill colour drops the fill, gradient and all.
            fillColor: root.mine ? "#F2C2452B" : "#EB1D1618"
            fillGradient: root.mine ? warm : null
        }
    }
    LinearGradient {
        id: warm
        x1: 0; y1: 0
        x2: root.width; y2: root.height
        GradientStop { position: 0; color: "#F2C2452B" }
        GradientStop { position: 1; color: "#F2B8285F" }
    }
    Item {
        id: holder
        x: 14
        y: 9
        width: root.width - 28
        height: root.height - 19
    }
}
