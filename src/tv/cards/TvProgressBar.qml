import QtQuick
import Ombla

// How much of a title was watched, along the bottom of its picture; nothing
// for no progress.
Rectangle {
    property real progress: 0
    visible: progress > 0
    height: 8
    color: "#66000000"
    Rectangle {
        objectName: "tvProgressFill"
        width: parent.width * Math.min(1, Math.max(0, parent.progress))
        height: parent.height
        color: Theme.slot(7)
    }
}
