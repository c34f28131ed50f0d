import QtQuick
import QtQuick.Shapes

// A disc filling its box with a gradient from the top-left to the
// bottom-right corner.
Shape {
    id: root
    property color from
    property color to
    antialiasing: true
    layer.enabled: false
    ShapePath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: root.width; y2: root.height
            GradientStop { position: 0; color: root.from }
            GradientStop { position: 1; color: root.to }
        }
        startX: 0; startY: root.height / 2
        PathArc { x: root.width; y: root.height / 2; radiusX: root.width / 2; radiusY: root.height / 2 }
        PathArc { x: 0; y: root.height / 2; radiusX: root.width / 2; radiusY: root.height / 2 }
    }
}
