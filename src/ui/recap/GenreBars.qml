import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The genres of the year as bars that grow one after the other, the
// biggest glowing at full strength. items: [{name, minutes, label}].
Column {
    id: root
    property var timeline: null
    property var items: []
    property color from: "white"
    property color to: "white"
    property real s: 1

    readonly property real largest: {
        var m = 1
        for (var i = 0; i < items.length; ++i)
            m = Math.max(m, items[i].minutes)
        return m
    }
    spacing: 18 * s

    Repeater {
        model: root.items
        Reveal {
            id: row
            required property var modelData
            required property int index
            timeline: root.timeline
            delay: 0.2 + 0.08 * index
            rise: 16
            Item {
                width: root.width
                height: Math.max(name.height, 30 * root.s, label.height)
                Text {
                    id: name
                    width: 230 * root.s
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.name
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 22 * root.s
                    font.weight: row.index === 0 ? 900 : 600
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item {
                    id: lane
                    x: name.width
                    width: parent.width - name.width - label.width
                    height: parent.height
                    readonly property real grown: root.timeline
                        ? StoryMotion.t(root.timeline.value, 0.25 + 0.08 * row.index, 0.45, "quart") : 0
                    Rectangle {
                        id: bar
                        objectName: "genre-bar-" + row.index
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(6, lane.width * row.modelData.minutes / root.largest * lane.grown)
                        height: 30 * root.s
                        radius: 6
                        readonly property real strength: row.index === 0 ? 1 : 0.55
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: Qt.rgba(root.from.r, root.from.g, root.from.b, bar.strength) }
                            GradientStop { position: 1; color: Qt.rgba(root.to.r, root.to.g, root.to.b, bar.strength) }
                        }
                    }
                    DropShadow {
                        anchors.fill: bar
                        visible: row.index === 0
                        source: bar
                        radius: 18
                        samples: 37
                        color: Qt.rgba(root.to.r, root.to.g, root.to.b, 0.5)
                        z: -1
                    }
                }
                Text {
                    id: label
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110 * root.s
                    horizontalAlignment: Text.AlignRight
                    text: row.modelData.label
                    textFormat: Text.PlainText
                    color: "#FFB8AFAA"
                    font.pixelSize: 17 * root.s
                    font.weight: 600
                }
            }
        }
    }
}
