import QtQuick
import Ombla

// The shared list on home: one card per entry, captioned with who wants it.
ContentRow {
    id: row
    objectName: "home-row-our-list"
    // [{title, caption, all}]
    property var entries: []
    title: "Our List"
    count: entries.length
    delegate: HoverTitleCard {
        width: cardWidth
        titleCard: row.entries[cardIndex].title
        caption: row.entries[cardIndex].caption
        badge: row.entries[cardIndex].all ? bothBadge : null
    }
    Component {
        id: bothBadge
        BothBadge { compact: true }
    }
}
