import QtQuick
import Ombla

// One entry of the shared list: its poster card, who wants it along the
// poster's lower edge, a mark for a title the group shares, and the list
// toggle while the pointer is over the tile.
Item {
    id: tile
    property var entry: null
    readonly property string mark: entry ? ListRules.tileMark(entry) : "none"
    objectName: entry ? "watchlist-tile-" + entry.title.id : ""

    HoverHandler { id: hover }

    PosterCard {
        width: tile.width
        titleCard: tile.entry ? tile.entry.title : null
        showCaption: true
    }
    BothBadge {
        x: 8
        y: 8
        visible: tile.mark === "both"
        tooltip: tile.entry ? ListRules.tileBothTooltip(tile.entry) : ""
    }
    WantCountPill {
        x: 8
        y: 8
        visible: tile.mark === "want"
        entry: tile.mark === "want" ? tile.entry : null
    }
    AvatarStack {
        x: 8
        y: tile.width * 1.5 - 34
        size: 22
        people: tile.entry ? ListRules.entryPeople(tile.entry) : []
    }
    Item {
        objectName: "tile-toggle"
        x: tile.width - width - 8
        y: 8
        width: 32
        height: 32
        opacity: hover.hovered ? 1 : 0
        enabled: hover.hovered
        Behavior on opacity { NumberAnimation { duration: 180 } }
        WatchlistToggleButton {
            size: 32
            titleCard: tile.entry ? tile.entry.title : null
        }
    }
}
