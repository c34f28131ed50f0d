import QtQuick
import QtQuick.Controls
import Ombla

// The whole catalog of one kind as a paged poster grid, with the genre and
// sort choices and, sorted by name, the letter rail. The paging and letter
// rules are the controller's; this view reports its scroll offset and the
// controller moves it through the grid view port.
Item {
    id: screen
    objectName: "BrowseScreen"
    property var route: ({})
    property var router: null
    // The top bar takes its backdrop once the page is scrolled.
    readonly property Flickable pageFlickable: view

    // Set from the route's arguments: "movie" or "show".
    property string kind: "movie"
    readonly property string screenTitle: kind === "movie" ? "Movies" : "TV Shows"
    readonly property real gutter: Theme.pageGutter(width)
    readonly property bool noItems: grid.items.length === 0
    readonly property var sortKeys: ["name", "added", "year", "rating"]
    readonly property var sortLabels: ["A–Z", "Recently added", "Release year", "Top rated"]
    // The rail takes the right margin; the grid keeps the gutter elsewhere.
    readonly property real rightMargin: grid.showRail ? Math.max(gutter, 56) : gutter

    BrowseController {
        id: grid
        objectName: "browse-controller"
        kind: screen.kind
        view: port
        // After the frame that showed the page; the screen may be gone by then.
        onPageAppended: Qt.callLater(function() { if (view) grid.filled(view.maxOffset) })
    }
    BrowseGridView {
        id: port
        objectName: "browse-port"
        flickable: view
        columns: layout.columns
        rowExtent: layout.cellHeight
        headerHeight: view.headerItemHeight
        laidOut: !screen.noItems
    }
    Component.onCompleted: grid.start()

    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                grid.revalidate()
        }
    }

    EntryWatch { id: genres; entry: "genresProvider" }
    readonly property var genreNames: {
        var out = []
        var list = genres.hasValue ? genres.value : []
        for (var i = 0; i < list.length; ++i)
            out.push(list[i].name)
        return out
    }

    PosterGridDelegate {
        id: layout
        // The cards' own width: a GridView cell adds the spacing to each
        // card, so the view's right margin gives that spacing back.
        width: Math.max(1, screen.width - screen.gutter - screen.rightMargin)
    }

    component Choice: ComboBox {
        id: choice
        property string tip: ""
        implicitWidth: 190
        ToolTip.visible: hovered && tip.length > 0
        ToolTip.text: tip
    }

    GridView {
        id: view
        objectName: "browse-grid"
        anchors.fill: parent
        leftMargin: screen.gutter
        rightMargin: screen.rightMargin - layout.spacing
        bottomMargin: 60
        cellWidth: layout.cellWidth
        cellHeight: layout.cellHeight
        readonly property real offset: contentY - originY
        // contentHeight already holds the header.
        readonly property real maxOffset: Math.max(0, contentHeight + topMargin + bottomMargin - height)
        readonly property real headerItemHeight: headerItem ? headerItem.height : 0
        model: screen.noItems ? (grid.loading ? 18 : 0) : grid.items
        onContentYChanged: grid.scrolled(offset, maxOffset)

        header: Item {
            width: view.width - screen.gutter - screen.rightMargin
            height: headerColumn.height + 96 + 24
            Flow {
                id: headerColumn
                y: 96
                width: parent.width
                spacing: 10
                // From 600 px up the title shares the line with the controls;
                // below it takes a line of its own.
                Item {
                    width: screen.width >= 600 ? titleLabel.implicitWidth + 18 : headerColumn.width
                    height: titleLabel.implicitHeight
                    Label {
                        id: titleLabel
                        text: screen.screenTitle
                        color: "white"
                        font.pixelSize: 38
                        font.weight: Font.ExtraBold
                    }
                }
                Choice {
                    objectName: "browse-genre"
                    tip: "Genre"
                    model: ["All genres"].concat(screen.genreNames)
                    currentIndex: grid.genre === undefined ? 0 : Math.max(0, screen.genreNames.indexOf(grid.genre) + 1)
                    onActivated: function(index) { grid.genre = index === 0 ? undefined : screen.genreNames[index - 1] }
                }
                DownloadedChip {
                    objectName: "browse-downloaded"
                    selected: grid.downloaded
                    onChanged: function(on) { grid.setDownloaded(on) }
                }
                Choice {
                    objectName: "browse-sort"
                    tip: "Sort"
                    model: screen.sortLabels
                    currentIndex: Math.max(0, screen.sortKeys.indexOf(grid.sort))
                    onActivated: function(index) { grid.sort = screen.sortKeys[index] }
                }
            }
        }

        delegate: Item {
            id: cell
            readonly property int cellIndex: index
            width: layout.cellWidth
            height: layout.cellHeight
            PosterCardSkeleton {
                visible: screen.noItems
                width: layout.cardWidth
            }
            ArrivalPop {
                visible: !screen.noItems
                width: layout.cardWidth
                height: layout.cardHeight
                index: cell.cellIndex
                arrival: grid.arrival
                PosterCard {
                    width: layout.cardWidth
                    titleCard: screen.noItems ? null : modelData
                    showCaption: true
                }
            }
        }
    }

    EmptyState {
        objectName: "browse-empty"
        visible: screen.noItems && !grid.loading
        x: 0
        y: view.headerItemHeight - view.offset
        width: screen.width
        height: Math.max(implicitHeight, screen.height - y)
        // A failure first, then the filter's own empty state, then the
        // catalog's.
        readonly property string mode: grid.failed ? "failed" : (grid.downloaded ? "downloaded" : "empty")
        icon: mode === "failed" ? "cloud_off"
                                : (mode === "downloaded" ? "download_done"
                                                         : (screen.kind === "movie" ? "film" : "tv"))
        title: mode === "failed" ? "Can't load " + screen.screenTitle + " right now"
                                 : (mode === "downloaded" ? "Nothing downloaded here yet" : "Nothing here yet")
        message: mode === "failed" ? "Check your connection. Downloaded titles are in My Downloads."
                 : mode === "downloaded"
                   ? (grid.genre !== undefined ? "Try another genre, or turn off Downloaded."
                                               : "Turn off Downloaded to see everything in " + screen.screenTitle + ".")
                   : (grid.genre !== undefined ? "Try another genre." : "")
        action: mode === "failed" ? retry : (mode === "downloaded" ? showAll : null)
        Component {
            id: showAll
            SecondaryButton {
                objectName: "browse-show-everything"
                label: "Show everything"
                action: function() { grid.setDownloaded(false) }
            }
        }
        Component {
            id: retry
            PrimaryButton {
                label: "Try again"
                icon: "refresh"
                action: function() { grid.reset() }
            }
        }
    }

    AlphabetRail {
        id: rail
        objectName: "browse-rail"
        visible: grid.showRail
        width: 30
        x: screen.width - (screen.rightMargin - 30) / 2 - 30
        y: 172
        height: Math.max(0, screen.height - 172 - 24)
        letters: grid.railLetters
        current: grid.letter
        onPick: function(letter) { grid.jumpTo(letter) }
    }

    LetterBubble {
        objectName: "browse-bubble"
        anchors.centerIn: parent
        letter: grid.bubble
    }
}
