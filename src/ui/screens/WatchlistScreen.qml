import QtQuick
import QtQuick.Controls
import Ombla

// "Our List": who is on the group's list, filters by who wants what, and a
// grid of the titles. Every visit fetches the list again after its first
// frame; offline it shows the list last saved.
Item {
    id: screen
    objectName: "WatchlistScreen"
    property var route: ({})
    property var router: null
    property Item snackHost: snack
    // The top bar takes its backdrop once the page is scrolled.
    readonly property Flickable pageFlickable: scroll
    // The tonight picker, with show(entries).
    property var picker: tonightPicker

    EntryWatch { id: watchlist; entry: "watchlistProvider" }
    EntryWatch { id: words; entry: "groupWordsProvider" }
    EntryWatch { id: auth; entry: "authProvider" }

    readonly property var userId: auth.hasValue && auth.value.user ? auth.value.user.id : 0
    readonly property string listState: ListRules.listState(watchlist.hasValue ? watchlist.value : undefined)
    readonly property bool hasList: listState === "list"
    readonly property var listValue: hasList ? watchlist.value : undefined
    readonly property bool failed: listState === "failed"
    readonly property var entries: hasList ? ListRules.shown(listValue, "all", userId) : []
    property string filter: "all"
    readonly property var shown: hasList ? ListRules.shown(listValue, filter, userId) : []
    readonly property var counts: ListRules.counts(listValue, userId)
    readonly property var groupWords: words.hasValue ? words.value : undefined
    readonly property real gutter: Theme.pageGutter(width)
    property bool refreshing: false

    PosterGridDelegate {
        id: layout
        maxCardWidth: 200
        width: Math.max(1, screen.width - 2 * screen.gutter)
    }

    // After the first frame, so the saved list shows at once.
    Timer {
        id: firstFrame
        interval: 0
        onTriggered: if (screen.hasList) ListRules.refresh()
    }
    Component.onCompleted: firstFrame.start()
    function refresh() {
        refreshing = true
        ListRules.refresh().then(function() { screen.refreshing = false })
    }

    EmptyState {
        objectName: "watchlist-failed"
        anchors.fill: parent
        visible: screen.failed
        icon: "wifi_off"
        title: "Couldn't load Our List"
        message: "It'll show up here once Ombla is reachable again, and after that it works offline too."
        action: Component {
            PrimaryButton {
                objectName: "watchlist-try-again"
                label: "Try again"
                icon: "refresh"
                action: function() { ListRules.reload() }
            }
        }
    }

    Item {
        objectName: "watchlist-skeleton"
        anchors.fill: parent
        visible: !screen.hasList && !screen.failed
        clip: true
        Shimmer { x: screen.gutter; y: 98; width: 260; height: 44; radius: 4 }
        Grid {
            x: screen.gutter
            y: 98 + 44 + 26
            columns: layout.columns
            columnSpacing: layout.spacing
            rowSpacing: layout.rowSpacing
            Repeater {
                model: 12
                PosterCardSkeleton { width: layout.cardWidth }
            }
        }
    }

    Flickable {
        id: scroll
        objectName: "watchlist-body"
        anchors.fill: parent
        visible: screen.hasList
        contentHeight: column.y + column.height
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        onDragEnded: if (contentY < -80 && !screen.refreshing) screen.refresh()

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12 - scroll.contentY
            visible: screen.refreshing
            running: visible
        }

        Column {
            id: column
            x: screen.gutter
            y: 98
            width: scroll.width - 2 * screen.gutter

            Flow {
                id: header
                width: parent.width
                spacing: 16
                Column {
                    id: headTitle
                    spacing: 6
                    Row {
                        spacing: 14
                        Label {
                            text: "Our List"
                            color: "white"
                            font.pixelSize: 38
                            font.weight: Font.Black
                        }
                        AvatarStack {
                            objectName: "watchlist-people"
                            anchors.verticalCenter: parent.verticalCenter
                            size: 30
                            people: ListRules.people(screen.listValue)
                        }
                        CircleSwitcherPill {
                            anchors.verticalCenter: parent.verticalCenter
                            compact: true
                            router: screen.router
                        }
                    }
                    Text {
                        objectName: "watchlist-header-line"
                        text: ListRules.headerLine(screen.entries.length, screen.counts.both,
                                                   screen.groupWords)
                        textFormat: Text.PlainText
                        color: "#FFB8AFAA"
                        font.pixelSize: 16
                    }
                }
                // On the right of the title while both fit on one line.
                Item {
                    readonly property real room: header.width - headTitle.width - header.spacing
                    width: room >= actions.implicitWidth ? room : actions.implicitWidth
                    height: actions.implicitHeight
                    Row {
                        id: actions
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        spacing: 12
                        TonightButton {}
                        PickTonightButton {
                            id: pick
                            visible: screen.picker !== null
                            entries: screen.entries
                            picker: screen.picker
                        }
                    }
                }
            }
            Item { width: 1; height: screen.entries.length > 0 ? 22 : 0 }
            WatchlistFilterBar {
                objectName: "watchlist-filters"
                visible: screen.entries.length > 0
                width: parent.width
                selected: screen.filter
                counts: screen.counts
                theirsLabel: ListRules.theirsLabel(screen.listValue, screen.groupWords, screen.userId)
                bothLabel: ListRules.bothLabel(screen.groupWords)
                onSelect: function(filter) { screen.filter = filter }
            }
            Item { width: 1; height: screen.entries.length > 0 ? 26 : 0 }

            EmptyState {
                objectName: "watchlist-empty"
                visible: screen.entries.length === 0
                width: parent.width
                height: Math.max(implicitHeight, screen.height - column.y - header.height)
                icon: "favorite_border"
                title: "Our List is empty"
                message: "Tap + on any title to add it. When you both add the same one it gets ❤️❤️ and jumps to the top."
                action: Component {
                    Row {
                        spacing: 12
                        PrimaryButton {
                            label: "Browse Movies"
                            action: function() { if (screen.router) screen.router.go("/movies") }
                        }
                        SecondaryButton {
                            label: "TV Shows"
                            action: function() { if (screen.router) screen.router.go("/shows") }
                        }
                    }
                }
            }
            EmptyState {
                objectName: "watchlist-empty-filter"
                readonly property var text: ListRules.emptyFilter(
                    screen.filter, ListRules.partnerName(screen.listValue, screen.groupWords, screen.userId))
                visible: screen.entries.length > 0 && screen.shown.length === 0
                width: parent.width
                height: Math.max(implicitHeight, screen.height - column.y - header.height)
                icon: "favorite_border"
                title: text.title
                message: text.text
                action: Component {
                    SecondaryButton {
                        objectName: "watchlist-show-all"
                        label: "Show all"
                        action: function() { screen.filter = "all" }
                    }
                }
            }

            Grid {
                objectName: "watchlist-grid"
                visible: screen.shown.length > 0
                columns: layout.columns
                columnSpacing: layout.spacing
                rowSpacing: layout.rowSpacing
                Repeater {
                    model: screen.shown
                    Item {
                        id: cell
                        required property var modelData
                        required property int index
                        width: layout.cardWidth
                        height: layout.cardHeight
                        StaggeredEntrance {
                            // Keyed by filter and title, so a new filter replays it.
                            objectName: screen.filter + "-" + cell.modelData.title.id
                            index: cell.index
                            width: cell.width
                            height: cell.height
                            WatchlistTile {
                                width: cell.width
                                height: cell.height
                                entry: cell.modelData
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: screen.shown.length > 0 ? 60 : 0 }
        }
    }

    TonightPicker { id: tonightPicker; opener: screen }
    SnackHost { id: snack }
}
