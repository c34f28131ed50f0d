import QtQuick
import Qt5Compat.GraphicalEffects

// Text whose glyphs are painted with a left-to-right gradient of two or
// more colours, with a little room around it so that slanted and
// descending strokes are not cut off.
Item {
    id: root
    property string text: ""
    property var colors: ["white", "white"]
    property real pixelSize: 14
    property int weight: Font.Normal
    property real letterSpacing: 0
    property real lineHeight: 1

    implicitWidth: label.implicitWidth + 0.12 * pixelSize
    implicitHeight: label.implicitHeight + 0.22 * pixelSize
    width: implicitWidth
    height: implicitHeight

    // Three stops draw two colours or three; two colours meet half way.
    function _stop(i) {
        var c = colors
        if (!c || c.length === 0)
            return "white"
        if (c.length === 1)
            return c[0]
        if (c.length === 2 && i === 1) {
            var a = Qt.color(c[0]), b = Qt.color(c[1])
            return Qt.rgba((a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, (a.a + b.a) / 2)
        }
        return c[Math.min(c.length - 1, i === 2 ? c.length - 1 : i)]
    }

    Item {
        id: glyphs
        anchors.fill: parent
        visible: false
        Text {
            id: label
            x: 0.04 * root.pixelSize
            text: root.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: root.pixelSize
            font.weight: root.weight
            font.letterSpacing: root.letterSpacing
            lineHeight: root.lineHeight
        }
    }
    LinearGradient {
        anchors.fill: parent
        source: glyphs
        cached: true
        start: Qt.point(0, 0)
        end: Qt.point(width, 0)
        gradient: Gradient {
            GradientStop { position: 0; color: root._stop(0) }
            GradientStop { position: 0.5; color: root._stop(1) }
            GradientStop { position: 1; color: root._stop(2) }
        }
    }
}
