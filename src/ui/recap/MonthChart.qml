import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// Twelve monthly bars from January that grow one after the other and
// overshoot a little before settling; the busiest month glows.
Item {
    id: root
    property var timeline: null
    // Twelve counts, January first.
    property var months: []
    property real s: 1

    readonly property real largest: {
        var m = 1
        for (var i = 0; i < months.length; ++i)
            m = Math.max(m, months[i])
        return m
    }
    readonly property int peak: StoryMotion.peak(months)
    readonly property real barSpace: 260 * s
    readonly property var letters: ["J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"]

    implicitHeight: barSpace * 1.12 + 44
    height: implicitHeight

    Repeater {
        model: 12
        Item {
            id: column
            required property int index
            readonly property bool lit: index === root.peak
            x: index * root.width / 12
            width: root.width / 12
            height: root.height
            Text {
                id: letter
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.letters[column.index]
                textFormat: Text.PlainText
                color: column.lit ? "white" : "#FFB8AFAA"
                font.pixelSize: 15 * root.s
                font.weight: column.lit ? 900 : 500
            }
            Rectangle {
                id: bar
                objectName: "month-bar-" + column.index
                anchors.bottom: letter.top
                anchors.bottomMargin: 10
                x: 6 * root.s
                width: parent.width - 12 * root.s
                height: Math.max(4, root.barSpace * (root.months[column.index] || 0) / root.largest
                                    * (root.timeline ? StoryMotion.t(root.timeline.value,
                                                                     0.25 + 0.035 * column.index, 0.4, "back") : 0))
                radius: 6
                gradient: Gradient {
                    GradientStop { position: 0; color: column.lit ? "#FFFFB53D" : "#88FFFFFF" }
                    GradientStop { position: 1; color: column.lit ? "#FFFF5A36" : "#55FFFFFF" }
                }
            }
            DropShadow {
                anchors.fill: bar
                visible: column.lit
                source: bar
                radius: 24
                samples: 49
                color: "#88FFB53D"
                z: -1
            }
        }
    }
}
