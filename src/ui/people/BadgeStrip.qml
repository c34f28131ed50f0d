import QtQuick

// The first few badges of a list as tiles, centred in rows that wrap.
Item {
    id: strip
    property var badges: []
    property int max: 6

    implicitHeight: flow.implicitHeight
    Flow {
        id: flow
        // Centred: the flow is as wide as its widest row can be.
        readonly property int perRow: Math.max(1, Math.floor((strip.width + 8) / 148))
        width: Math.min(strip.width, Math.min(perRow, repeater.count) * 148 - 8)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        Repeater {
            id: repeater
            model: strip.badges.slice(0, strip.max)
            BadgeTile {
                required property var modelData
                badge: modelData
                size: 84
                bottomPadding: 8
            }
        }
    }
}
