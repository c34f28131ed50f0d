import QtQuick
import Ombla

// A one-shot burst of paper bits over the area it is given: 2800 ms, played
// once when the view is first shown and never again. It takes no pointer
// input, so the buttons under it stay usable.
Item {
    id: root
    property int count: 90
    objectName: "confetti"
    enabled: false
    readonly property alias progress: canvas.t

    ConfettiCanvas {
        id: canvas
        anchors.fill: parent
        count: root.count
        NumberAnimation on t { from: 0; to: 1; duration: 2800; loops: 1 }
    }
}
