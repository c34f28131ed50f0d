import QtQuick
import QtQuick.Controls
import Ombla

// The result view of one query: the header line, then skeletons, the
// failure, no matches or the grid. It watches the query's registry entry
// for as long as it lives.
GridView {
    id: view
    objectName: "search-results"
    property string query: ""
    property real space: 96
    property real gutter: 24

    EntryWatch {
        id: found
        entry: "searchResultsProvider"
        arg: view.query
    }
    readonly property var cards: {
        var out = []
        var list = found.hasValue ? found.value : []
        for (var i = 0; i < list.length; ++i)
            out.push(list[i])
        return out
    }
    readonly property string phase: found.hasValue ? (cards.length > 0 ? "results" : "none")
                                   : found.error !== "" && !found.loading ? "failed" : "loading"
    readonly property real headerItemHeight: headerItem ? headerItem.height : 0

    PosterGridDelegate {
        id: layout
        width: Math.max(1, view.width - 2 * view.gutter)
    }

    clip: true
    leftMargin: gutter
    rightMargin: gutter - layout.spacing
    bottomMargin: 60
    cellWidth: layout.cellWidth
    cellHeight: layout.cellHeight
    boundsBehavior: Flickable.DragAndOvershootBounds
    model: phase === "results" ? cards : (phase === "loading" ? 12 : 0)

    header: Item {
        width: view.width - 2 * view.gutter
        height: view.space + line.height + 20
        Row {
            id: line
            objectName: "search-header"
            y: view.space
            width: parent.width
            Text {
                text: "Results for "
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "search-query"
                width: Math.min(implicitWidth, line.width - x)
                text: "\"" + view.query + "\""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
        }
    }

    delegate: Item {
        width: layout.cellWidth
        height: layout.cellHeight
        PosterCardSkeleton {
            visible: view.phase === "loading"
            width: layout.cardWidth
        }
        PosterCard {
            visible: view.phase === "results"
            width: layout.cardWidth
            titleCard: view.phase === "results" ? modelData : null
            showCaption: true
        }
    }

    EmptyState {
        objectName: "search-empty"
        visible: view.phase === "failed" || view.phase === "none"
        parent: view
        x: 0
        y: view.headerItemHeight - (view.contentY - view.originY)
        width: view.width
        height: Math.max(implicitHeight, view.height - y)
        icon: view.phase === "failed" ? "error_outline" : "search_off"
        title: view.phase === "failed" ? "Search is unavailable right now"
                                       : "No matches for \"" + view.query + "\""
        message: view.phase === "failed" ? ""
                 : "Try a different spelling, or ask for it on the Requests page and it'll show up here."
    }
}
