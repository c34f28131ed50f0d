import QtQuick
import QtQuick.Controls
import Ombla

// The whole catalog of one kind as a paged poster grid, with the genre and
// sort choices. The paging rules are the controller's; this view reports
// its scroll offset and scrolls when told.
Item {
    id: screen
    objectName: "BrowseScreen"
    property var route: ({})
    property var router: null

    // Set from the route's arguments: "movie" or "show".
    property string kind: "movie"
    readonly property string screenTitle: kind === "movie" ? "Movies" : "TV Shows"
    readonly property real gutter: Theme.pageGutter(width)
    readonly property bool noItems: grid.items.length === 0
    readonly property var sortKeys: ["name", "added", "year", "rating"]
    readonly property var sortLabels: ["A–Z", "Recently added", "Release year", "Top rated"]

    BrowseController {
        id: grid
        kind: screen.kind
        onPageAppended: Qt.callLater(function() { grid.filled(view.maxOffset) })
        onSettleScroll: function(big) {
            Qt.callLater(function() {
                if (big)
                    view.positionViewAtBeginning()
                else if (view.offset > view.maxOffset)
                    view.contentY = view.originY + view.maxOffset
            })
        }
        onScrollToTop: view.positionViewAtBeginning()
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
        width: Math.max(1, screen.width - 2 * screen.gutter + layout.spacing)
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
        rightMargin: screen.gutter - layout.spacing
        bottomMargin: 60
        cellWidth: layout.cellWidth
        cellHeight: layout.cellHeight
        readonly property real offset: contentY - originY
        readonly property real maxOffset: Math.max(0, contentHeight + headerItemHeight + bottomMargin - height)
        readonly property real headerItemHeight: headerItem ? headerItem.height : 0
        model: screen.noItems ? (grid.loading ? 18 : 0) : grid.items
        onContentYChanged: grid.scrolled(offset, maxOffset)

        header: Item {
            width: view.width - screen.gutter * 2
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
            width: layout.cellWidth
            height: layout.cellHeight
            PosterCardSkeleton {
                visible: screen.noItems
                width: layout.cardWidth
            }
            PosterCard {
                visible: !screen.noItems
                width: layout.cardWidth
                titleCard: screen.noItems ? null : modelData
                showCaption: true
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
        icon: grid.failed ? "cloud_off" : (screen.kind === "movie" ? "film" : "tv")
        title: grid.failed ? "Can't load " + screen.screenTitle + " right now"
                           : "Nothing here yet"
        message: grid.failed ? "Check your connection. Downloaded titles are in My Downloads."
                             : (grid.genre !== undefined ? "Try another genre." : "")
        action: grid.failed ? retry : null
        Component {
            id: retry
            PrimaryButton {
                label: "Try again"
                icon: "refresh"
                action: function() { grid.reset() }
            }
        }
    }
}
