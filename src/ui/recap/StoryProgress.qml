import QtQuick

// One segment per slide across the top of the story: those before the
// current one full, the current one filling with the slide clock.
Item {
    id: root
    property int count: 1
    property int current: 0
    property var clock: null

    implicitHeight: 3.5
    readonly property real segment: count > 0 ? (width - 5 * (count - 1)) / count : width

    Repeater {
        model: Math.max(0, root.count)
        Rectangle {
            required property int index
            objectName: "story-segment-" + index
            x: index * (root.segment + 5)
            width: root.segment
            height: 3.5
            radius: 2
            color: "#55FFFFFF"
            Rectangle {
                objectName: "story-fill"
                height: parent.height
                radius: 2
                color: "white"
                readonly property real fraction: index < root.current ? 1
                    : index > root.current || !root.clock ? 0
                    : Math.max(0, Math.min(1, root.clock.value))
                width: parent.width * fraction
                visible: fraction > 0
            }
        }
    }
}
