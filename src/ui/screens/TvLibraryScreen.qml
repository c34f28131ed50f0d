import QtQuick
import Ombla

// The TV library: three buttons for films, series and what is downloaded
// here, over a grid of posters. It opens on films every time.
Item {
    id: screen
    property var route: ({})
    property var router: null

    TvLibraryState { id: library }

    Row {
        id: kinds
        x: 96
        y: 12
        spacing: 20
        Repeater {
            model: [
                { kind: "movie", label: "Movies" },
                { kind: "show", label: "Shows" },
                { kind: "device", label: "On this device" }
            ]
            TvButton {
                required property var modelData
                objectName: "tv-library-" + modelData.kind
                text: modelData.label
                compact: true
                primary: library.kind === modelData.kind
                onSelected: library.kind = modelData.kind
            }
        }
    }

    GridView {
        keyNavigationEnabled: false
        id: grid
        objectName: "tv-library-grid-" + library.kind
        visible: library.titles.length > 0
        x: 96 - 16
        y: kinds.y + kinds.height + 20
        width: parent.width - 2 * 96 + 32
        height: parent.height - y
        readonly property real cellW: (width - 32) / 6
        cellWidth: cellW
        cellHeight: (cellW - 32) / 0.58 + 32
        topMargin: 12
        bottomMargin: 94
        leftMargin: 16
        cacheBuffer: 1600
        boundsBehavior: Flickable.StopAtBounds
        clip: false
        model: library.titles
        delegate: Item {
            required property var modelData
            required property int index
            width: grid.cellWidth
            height: grid.cellHeight
            TvPosterCard {
                objectName: "tv-library-card-" + parent.index
                width: grid.cellWidth - 32
                height: grid.cellHeight - 32
                title: parent.modelData
                onSelected: library.open(parent.index)
            }
        }
    }

    Item {
        visible: library.message !== ""
        y: kinds.y + kinds.height + 20
        width: parent.width
        height: parent.height - y
        TvMessage {
            icon: "video_collection"
            text: library.message
        }
    }
}
