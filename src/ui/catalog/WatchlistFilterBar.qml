import QtQuick
import Ombla

// The four filters of the shared list, wrapping on narrow windows.
Flow {
    id: bar
    property string selected: "all"
    property var counts: ({})
    // Undefined keeps a pill's own label.
    property var theirsLabel: undefined
    property var bothLabel: undefined
    signal select(string filter)

    spacing: 10
    Repeater {
        model: ListRules.filters()
        WatchlistFilterPill {
            required property string modelData
            objectName: "filter-" + modelData
            label: modelData === "theirs" && bar.theirsLabel !== undefined ? bar.theirsLabel
                 : modelData === "both" && bar.bothLabel !== undefined ? bar.bothLabel
                 : ListRules.filterLabel(modelData)
            count: bar.counts[modelData] !== undefined ? bar.counts[modelData] : 0
            selected: bar.selected === modelData
            heart: modelData === "both"
            onTapped: bar.select(modelData)
        }
    }
}
