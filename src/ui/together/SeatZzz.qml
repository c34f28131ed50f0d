import QtQuick
import Ombla

// The sleeping letters over a seat: three "z"s a third of a cycle apart
// that rise, drift right and fade as the row's bob goes round.
Item {
    id: root
    property real phase: 0
    width: 30
    height: 34

    Repeater {
        model: 3
        delegate: Text {
            required property int index
            readonly property var pose: SeatViews.zzz(index, root.phase)
            x: pose.left
            y: root.height - pose.bottom - height
            opacity: pose.opacity
            text: "z"
            textFormat: Text.PlainText
            color: "#B3FFFFFF"
            font.pixelSize: pose.size
            font.weight: Font.Black
        }
    }
}
