import QtQuick
import Ombla

// The first page of TV mode: rows of cards walked with the arrows. The
// first card of the first row has the focus when the page opens.
Item {
    id: screen
    property var route: ({})
    property var router: null

    TvHomeState { id: home }

    ListView {
        keyNavigationEnabled: false
        id: rowsView
        objectName: "tv-home"
        anchors.fill: parent
        model: home.rows
        spacing: 36
        topMargin: 12
        bottomMargin: 134
        cacheBuffer: 2400
        boundsBehavior: Flickable.StopAtBounds
        clip: false
        // The list gives its current row the focus whenever its rows
        // change; a focus scope around each row hands that focus on to the
        // card the row last had focused (the first card at first), where a
        // bare row would keep it and leave no card focused.
        delegate: FocusScope {
            id: slot
            required property var modelData
            required property int index
            width: rowsView.width
            height: tvRow.height

            TvRow {
                id: tvRow
                readonly property var modelData: slot.modelData
                readonly property int index: slot.index
                objectName: modelData.key
                // Not `list`: the row has a property of that name.
                width: slot.width
                title: modelData.title
                subtitle: modelData.subtitle
                itemCount: modelData.cards.length
                itemWidth: modelData.itemWidth
                itemHeight: modelData.itemHeight
                gap: 28
                delegate: modelData.stills ? stillCard : posterCard

                property Component posterCard: Component {
                    TvPosterCard {
                        required property int index
                        readonly property int at: index
                        readonly property var entry: tvRow.modelData.cards[at]
                        width: tvRow.itemWidth
                        height: tvRow.itemHeight
                        objectName: tvRow.modelData.key + "-" + at
                        title: entry.title
                        progress: entry.progress
                        autofocus: tvRow.index === 0 && at === 0
                        onSelected: home.open(tvRow.index, at)
                        onFocusChanged2: function(on) { if (on) tvRow.itemFocused(at) }
                    }
                }
                property Component stillCard: Component {
                    TvStillCard {
                        required property int index
                        readonly property int at: index
                        readonly property var entry: tvRow.modelData.cards[at]
                        width: tvRow.itemWidth
                        height: tvRow.itemHeight
                        objectName: tvRow.modelData.key + "-" + at
                        image: entry.image
                        title: entry.name
                        subtitle: entry.subtitle
                        progress: entry.progress
                        seed: entry.seed
                        autofocus: tvRow.index === 0 && at === 0
                        onSelected: home.open(tvRow.index, at)
                        onFocusChanged2: function(on) { if (on) tvRow.itemFocused(at) }
                    }
                }
            }
        }
    }

    TvMessage {
        visible: home.message !== ""
        icon: "tv"
        text: home.message
    }
}
