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
            required property int index
            required property string key
            required property string title
            required property string subtitle
            required property bool stills
            required property int itemWidth
            required property int itemHeight
            required property int count
            width: rowsView.width
            height: tvRow.height

            TvRow {
                id: tvRow
                objectName: slot.key
                // Not `list`: the row has a property of that name.
                width: slot.width
                title: slot.title
                subtitle: slot.subtitle
                itemCount: slot.count
                itemWidth: slot.itemWidth
                itemHeight: slot.itemHeight
                gap: 28
                delegate: slot.stills ? stillCard : posterCard

                property Component posterCard: Component {
                    TvPosterCard {
                        required property int index
                        readonly property int at: index
                        readonly property var entry: home.card(slot.index, at)
                        width: tvRow.itemWidth
                        height: tvRow.itemHeight
                        objectName: slot.key + "-" + at
                        title: entry.title
                        progress: entry.progress
                        autofocus: slot.index === 0 && at === 0
                        onSelected: home.open(slot.index, at)
                        onFocusChanged2: function(on) { if (on) tvRow.itemFocused(at) }
                    }
                }
                property Component stillCard: Component {
                    TvStillCard {
                        required property int index
                        readonly property int at: index
                        readonly property var entry: home.card(slot.index, at)
                        width: tvRow.itemWidth
                        height: tvRow.itemHeight
                        objectName: slot.key + "-" + at
                        image: entry.image
                        title: entry.name
                        subtitle: entry.subtitle
                        progress: entry.progress
                        seed: entry.seed
                        autofocus: slot.index === 0 && at === 0
                        onSelected: home.open(slot.index, at)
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
