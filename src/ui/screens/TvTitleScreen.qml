import QtQuick
import Ombla

// A title's TV page: its artwork, facts and overview, the row of large
// buttons, a series' seasons and episodes and similar titles, over the
// backdrop. The main button has the focus when the page opens.
Item {
    id: screen
    property var route: ({})
    property var router: null
    readonly property var args: route && route.args ? route.args : ({})

    TvTitleState {
        id: tvTitle
        titleId: screen.args.id !== undefined ? screen.args.id : 0
        playFileId: screen.args.play
        episodeId: screen.args.episode
    }

    ArtView {
        objectName: "tv-title-backdrop"
        anchors.fill: parent
        visible: tvTitle.shown
        path: tvTitle.backdrop
        artWidth: 1920
        seed: tvTitle.titleId
    }
    Rectangle {
        anchors.fill: parent
        visible: tvTitle.shown
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#F2000000" }
            GradientStop { position: 0.45; color: "#B3000000" }
            GradientStop { position: 0.8; color: "#1A000000" }
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: tvTitle.shown
        gradient: Gradient {
            GradientStop { position: 0.35; color: "#00000000" }
            GradientStop { position: 1; color: "#F2000000" }
        }
    }

    Loader {
        anchors.fill: parent
        active: tvTitle.shown
        sourceComponent: body
    }

    Component {
        id: body
        Flickable {
            id: page
            objectName: "tv-title"
            contentHeight: column.height + 134
            boundsBehavior: Flickable.StopAtBounds
            clip: false

            Column {
                id: column
                width: page.width
                spacing: 40

                // The heading: artwork or name, facts, overview and the
                // buttons. Its buttons reveal all of it from the page's top,
                // margin included, so the name never ends up against the bar.
                Column {
                    id: heading
                    objectName: "tv-title-heading"
                    x: 96
                    width: Math.min(1100, page.width - 192)
                    topPadding: 60
                    spacing: 22

                    ArtView {
                        objectName: "tv-title-logo"
                        visible: tvTitle.logo !== ""
                        width: 700
                        height: 200
                        path: tvTitle.logo
                        artWidth: 780
                        fit: Image.PreserveAspectFit
                        horizontalAlignment: Image.AlignLeft
                    }
                    Text {
                        objectName: "tv-title-name"
                        visible: tvTitle.logo === ""
                        width: parent.width
                        text: tvTitle.name
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 76
                        font.weight: Font.Black
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "tv-title-facts"
                        visible: text !== ""
                        width: parent.width
                        text: tvTitle.facts
                        textFormat: Text.PlainText
                        color: "#B8AFAA"
                        font.pixelSize: 28
                    }
                    Text {
                        objectName: "tv-title-overview"
                        visible: text !== ""
                        width: parent.width
                        text: tvTitle.overview
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 28
                        lineHeight: 1.3
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                    Item { width: 1; height: 6 }
                    Flow {
                        objectName: "tv-title-buttons"
                        visible: tvTitle.hasMain
                        width: parent.width
                        spacing: 24
                        TvButton {
                            objectName: "tv-title-play"
                            primary: true
                            autofocus: true
                            revealAt: 0
                            revealBox: heading
                            icon: tvTitle.mainIcon
                            text: tvTitle.mainText
                            onSelected: tvTitle.playMain()
                        }
                        TvButton {
                            id: streamButton
                            objectName: "tv-title-stream"
                            visible: tvTitle.streamShown
                            revealAt: 0
                            revealBox: heading
                            icon: "bolt"
                            text: tvTitle.streamText
                            onSelected: StreamActions.startSolo(streamButton, tvTitle.detail,
                                                                tvTitle.mainFile, tvTitle.mainEpisode)
                        }
                        TvButton {
                            objectName: "tv-title-together"
                            revealAt: 0
                            revealBox: heading
                            icon: "group"
                            text: "Watch together"
                            onSelected: {
                                tvTitle.prepareTogether()
                                picker.pick(function(audience) {
                                    if (audience)
                                        tvTitle.startTogether(audience)
                                })
                            }
                        }
                        TvButton {
                            objectName: "tv-title-more"
                            revealAt: 0
                            revealBox: heading
                            icon: "more_horiz"
                            text: "More"
                            onSelected: tvTitle.more()
                        }
                    }
                    Text {
                        objectName: "tv-title-none"
                        visible: !tvTitle.hasMain
                        text: "Not in the library yet."
                        textFormat: Text.PlainText
                        color: "#B8AFAA"
                        font.pixelSize: 30
                    }
                }

                Row {
                    x: 96
                    spacing: 20
                    visible: tvTitle.seasons.length > 0
                    Repeater {
                        model: tvTitle.seasons
                        TvButton {
                            required property var modelData
                            objectName: "tv-season-" + modelData.number
                            compact: true
                            primary: modelData.current
                            revealAt: 0.4
                            text: modelData.label
                            onSelected: tvTitle.selectSeason(modelData.number)
                        }
                    }
                }

                TvRow {
                    id: episodesRow
                    objectName: "tv-episodes-" + tvTitle.season
                    width: column.width
                    title: tvTitle.seasonTitle
                    itemCount: tvTitle.episodes.length
                    itemWidth: 440
                    itemHeight: 330
                    delegate: TvStillCard {
                        required property int index
                        readonly property int at: index
                        readonly property var entry: tvTitle.episodes[at] || ({})
                        width: episodesRow.itemWidth
                        height: episodesRow.itemHeight
                        objectName: "tv-episode-" + entry.id
                        image: entry.image || ""
                        title: entry.title || ""
                        subtitle: entry.subtitle || ""
                        progress: entry.progress || 0
                        seed: entry.id
                        dimmed: entry.dimmed === true
                        onSelected: tvTitle.playEpisode(entry.id)
                        onFocusChanged2: function(on) { if (on) episodesRow.itemFocused(at) }
                    }
                }

                TvRow {
                    id: similarRow
                    objectName: "tv-title-similar"
                    width: column.width
                    title: "More like this"
                    itemCount: tvTitle.similar.length
                    itemWidth: 260
                    itemHeight: 390
                    delegate: TvPosterCard {
                        required property int index
                        readonly property int at: index
                        width: similarRow.itemWidth
                        height: similarRow.itemHeight
                        objectName: "tv-title-similar-" + at
                        title: screen.similarAt(at)
                        onSelected: tvTitle.openSimilar(at)
                        onFocusChanged2: function(on) { if (on) similarRow.itemFocused(at) }
                    }
                }
            }
        }
    }

    function similarAt(i) {
        return i < tvTitle.similar.length ? tvTitle.similar[i] : null
    }

    TvMessage {
        objectName: "tv-title-message"
        visible: !tvTitle.shown
        icon: tvTitle.messageIcon
        text: tvTitle.message
    }

    AudiencePicker { id: picker }
}
