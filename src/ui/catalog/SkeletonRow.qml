import QtQuick
import Ombla

// A loading row: a heading bar and one line of 16:9 boxes, as many as a row
// of cards shows at this width, clipped at the right edge.
Item {
    id: row
    readonly property real gutter: Theme.pageGutter(width)
    readonly property int count: CardRules.cardsPerRow(width)
    readonly property real boxWidth: (width - 2 * gutter - 8 * (count - 1)) / count
    implicitHeight: 22 + 12 + boxWidth * 9 / 16
    clip: true
    Shimmer { x: row.gutter; width: 220; height: 22; radius: 4 }
    Row {
        x: row.gutter
        y: 34
        spacing: 8
        Repeater {
            model: row.count
            Shimmer { width: row.boxWidth; height: row.boxWidth * 9 / 16; radius: 6 }
        }
    }
}
