import QtQuick
import Ombla

// The poster grid's layout: cells never wider than maxCardWidth, a column
// every card and spacing, a row every rowExtent. Grids bind their cell
// sizes to cellWidth and cellHeight for their width.
QtObject {
    id: layout
    property real maxCardWidth: 210
    property real spacing: 12
    property real rowSpacing: 20
    property real captionHeight: 46
    property real width: 0

    readonly property var metrics: CardRules.grid(width, maxCardWidth)
    readonly property int columns: metrics.columns
    readonly property real cardWidth: metrics.cardWidth
    readonly property real cardHeight: cardWidth * 1.5 + captionHeight
    // A GridView places a cell every cellWidth; the card takes cardWidth of it.
    readonly property real cellWidth: cardWidth + spacing
    readonly property real cellHeight: metrics.rowExtent
}
