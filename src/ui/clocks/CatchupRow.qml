import QtQuick
import Ombla

// "Catch up": the series in which someone of the group is ahead of someone
// else, one card fewer per row than the other rows.
Item {
    id: row
    property var router: null
    property Item snackHost: null
    EntryWatch { id: visibleItems; entry: "visibleCatchupProvider" }
    readonly property var items: ClockRules.list(visibleItems.value)
    objectName: "catch-up-row"
    visible: items.length > 0
    implicitHeight: visible ? content.implicitHeight : 0

    function together(item, startNow) {
        if (startNow) {
            starter.start(row, item.title.id,
                          item.togetherNext !== undefined && item.togetherNext !== null
                              ? item.togetherNext.id : undefined)
            return
        }
        planner.title = item.title
        planner.episode = item.togetherNext !== undefined ? item.togetherNext : null
        planner.open()
    }

    WatchTogetherStarter { id: starter }

    ContentRow {
        id: content
        objectName: "catch-up"
        width: row.width
        visible: row.visible
        title: "Catch up"
        count: row.items.length
        extraHeight: 112
        cardsPerRowRule: function(w) { return CatchupRules.cardsPerRow(w) }
        delegate: CatchupCard {
            cardWidth: cardWidth
            item: row.items[cardIndex]
            height: cardWidth * 9 / 16 + 112
            onTogether: function(item, startNow) { row.together(item, startNow) }
        }
    }
    MovieDatePicker { id: planner; snackHost: row.snackHost }
}
