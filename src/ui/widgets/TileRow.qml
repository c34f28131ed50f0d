import QtQuick
import Ombla

// leading, body and trailing in one row; below 520 px the trailing view
// moves under the row, indented 40 px.
Item {
    id: root
    property Component leading: null
    property Component body: null
    property Component trailing: null
    readonly property bool stacked: KitRules.stacks(width, trailing !== null)

    implicitHeight: stacked ? row.height + 10 + tail.height : row.height

    Item {
        id: row
        width: parent.width
        height: Math.max(lead.height, main.height, root.stacked ? 0 : tail.height)
        Loader {
            id: lead
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: root.leading
        }
        Loader {
            id: main
            anchors.verticalCenter: parent.verticalCenter
            x: lead.width + 16
            width: parent.width - x - (root.stacked || !tail.active ? 0 : tail.width + 16)
            sourceComponent: root.body
        }
    }
    Loader {
        id: tail
        objectName: "tileRowTrailing"
        active: root.trailing !== null
        sourceComponent: root.trailing
        x: root.stacked ? 40 : root.width - width
        y: root.stacked ? row.height + 10 : (row.height - height) / 2
    }
}
