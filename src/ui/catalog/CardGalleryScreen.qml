import QtQuick
import QtQuick.Controls
import Ombla

// The cards in their states with the server's real titles, until the
// screens that place them exist: posters with captions and skeletons, a
// row of hover cards, continue and schedule cards, badges and the clock.
Item {
    id: screen
    objectName: "CardGalleryScreen"
    property var route: ({})
    property var router: null
    property Item snackHost: snack
    property Item popoverLayer: overlay

    EntryWatch { id: home; entry: "homeProvider" }

    readonly property var rows: home.hasValue ? home.value.rows : []
    readonly property var titleRow: {
        for (var i = 0; i < rows.length; ++i)
            if (rows[i].type === "titles" && rows[i].titles.length > 0)
                return rows[i]
        return null
    }
    readonly property var continueRow: {
        for (var i = 0; i < rows.length; ++i)
            if (rows[i].type === "continue" && rows[i].continueItems.length > 0)
                return rows[i]
        return null
    }
    readonly property var cards: titleRow ? titleRow.titles : []
    readonly property var entries: {
        for (var i = 0; i < rows.length; ++i)
            if (rows[i].type === "schedule")
                return rows[i].scheduleEntries
        return []
    }
    readonly property real gutter: Theme.pageGutter(width)
    // A film's page for the title page's controls: its extras and download.
    readonly property var filmId: {
        var id = 0
        for (var i = 0; i < cards.length; ++i)
            if (!cards[i].isShow && cards[i].criticScores !== undefined)
                id = cards[i].id
        return id
    }
    EntryWatch { id: film; entry: screen.filmId !== 0 ? "titleDetailProvider" : ""; arg: screen.filmId }
    readonly property var filmDetail: screen.filmId !== 0 && film.hasValue ? film.value : null

    Flickable {
        id: scroll
        anchors.fill: parent
        contentHeight: content.height + 80
        clip: true
        Column {
            id: content
            y: ShellRules.pageTop
            width: scroll.width
            spacing: 28

            ContentRow {
                width: parent.width
                title: screen.titleRow ? screen.titleRow.title : "Titles"
                subtitle: "Hover a card for its popover"
                count: screen.cards.length
                delegate: HoverTitleCard {
                    width: cardWidth
                    titleCard: screen.cards[cardIndex]
                }
            }
            ContentRow {
                visible: screen.continueRow !== null
                width: parent.width
                title: screen.continueRow ? screen.continueRow.title : ""
                count: screen.continueRow ? screen.continueRow.continueItems.length : 0
                delegate: ContinueCard {
                    width: cardWidth
                    item: screen.continueRow.continueItems[cardIndex]
                }
            }
            ContentRow {
                width: parent.width
                title: "Coming up"
                count: screen.entries.length
                delegate: ScheduleCard {
                    width: cardWidth
                    entry: screen.entries[cardIndex]
                }
            }
            Column {
                x: screen.gutter
                width: parent.width - 2 * screen.gutter
                spacing: 12
                SectionTitle { title: "Posters"; fontSize: 22 }
                PosterGridDelegate { id: gridLayout; width: parent.width; maxCardWidth: 210 }
                Flow {
                    width: parent.width + gridLayout.spacing
                    spacing: 0
                    Repeater {
                        model: Math.min(screen.cards.length, gridLayout.columns)
                        Item {
                            required property int index
                            width: gridLayout.cellWidth
                            height: gridLayout.cellHeight
                            PosterCard {
                                width: gridLayout.cardWidth
                                titleCard: screen.cards[index]
                            }
                        }
                    }
                    Repeater {
                        model: screen.cards.length === 0 ? gridLayout.columns : 2
                        Item {
                            width: gridLayout.cellWidth
                            height: gridLayout.cellHeight
                            PosterCardSkeleton { width: gridLayout.cardWidth }
                        }
                    }
                }
                SectionTitle { title: "Scores and clock"; fontSize: 22 }
                Repeater {
                    model: screen.cards
                    Row {
                        required property var modelData
                        visible: modelData.criticScores !== undefined
                        spacing: 16
                        Text {
                            width: 220
                            text: modelData.name
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 14
                            elide: Text.ElideRight
                        }
                        CriticBadges { scores: modelData.criticScores; width: 320 }
                        WatchlistToggleButton { titleCard: modelData; size: 32 }
                    }
                }
                SectionTitle { title: "Title page controls"; fontSize: 22 }
                Row {
                    visible: screen.filmDetail !== null
                    spacing: 24
                    TitleExtrasRow {
                        width: 200
                        detail: screen.filmDetail
                    }
                    DownloadStateButton {
                        width: 500
                        detail: screen.filmDetail
                        file: screen.filmDetail && screen.filmDetail.primaryFile !== undefined
                              ? screen.filmDetail.primaryFile : null
                    }
                }
                EndsAt { remainingMs: 2 * 3600 * 1000 }
                DownloadedChip {
                    id: chip
                    onChanged: function(on) { chip.selected = on }
                }
            }
        }
    }
    Item {
        id: overlay
        anchors.fill: parent
        z: 50
    }
    SnackHost { id: snack }
}
