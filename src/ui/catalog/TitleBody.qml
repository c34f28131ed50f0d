import QtQuick
import QtQuick.Controls
import Ombla

// The loaded title page: the hero with the header, the overview and the
// sections below, in one vertical list. The main file is picked on every
// build from the downloads as they are then; the controls it feeds follow
// the downloads themselves.
Flickable {
    id: page
    property var detail: null
    property var router: null
    // The season the user picked; undefined until then.
    property var chosenSeason: undefined

    readonly property var card: detail ? detail.card : null
    readonly property var win: Window.window
    readonly property real winW: win ? win.width : width
    readonly property real winH: win ? win.height : height
    readonly property var lay: TitleRules.layout(winW, winH)
    readonly property real gutter: Theme.pageGutter(winW)
    readonly property var downloadsNow: downloads.hasValue ? downloads.value : undefined
    readonly property var main: detail ? TitleRules.mainFile(detail, downloadsNow) : undefined
    readonly property bool online: onlineWatch.hasValue ? onlineWatch.value === true : true
    readonly property int seasonIndex: detail ? TitleRules.seasonIndex(detail, chosenSeason) : -1
    readonly property var season: seasonIndex >= 0 ? detail.seasons[seasonIndex] : null

    // The first screen comes with the page; what lies below it follows a
    // step a frame, top to bottom: the episode rows four at a time, then
    // each section. A long season or a long page never holds up the first
    // frame, and each frame after it stays short.
    property int grown: 0
    readonly property int rowSteps: season ? Math.ceil(season.episodes.length / 4) : 0
    readonly property int steps: rowSteps + 4
    readonly property bool grownUp: grown >= steps
    Connections {
        target: page.win
        enabled: !page.grownUp
        function onFrameSwapped() {
            page.grown += 1
            // A step whose section has nothing to show changes nothing on
            // screen: ask for the frame that takes the next one.
            if (!page.grownUp)
                page.win.update()
        }
    }

    contentHeight: content.height
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    EntryWatch { id: downloads; entry: "downloadsProvider" }
    EntryWatch { id: onlineWatch; entry: "onlineProvider" }
    TitleRatingsState { id: titleRatings; titleId: page.card ? page.card.id : 0 }
    // Where a row's action tells what it did; something with show(text).
    property var snacks: null

    // The rate button brings the rating box in with its top at a fifth of
    // the view, gliding there rather than jumping.
    function scrollToRating() {
        var y = rateSection.mapToItem(page.contentItem, 0, 0).y - 0.2 * page.height
        toRating.to = Math.max(0, Math.min(y, page.contentHeight - page.height))
        toRating.restart()
    }
    NumberAnimation {
        id: toRating
        target: page
        property: "contentY"
        duration: 500
        easing.type: Easing.OutCubic
    }

    function close() {
        if (!router)
            return
        if (router.canPop())
            router.pop()
        else
            router.go("/")
    }

    Column {
        id: content
        width: page.width

        Item {
            id: hero
            width: parent.width
            height: page.lay.heroHeight
            ArtView {
                anchors.fill: parent
                path: page.card && page.card.backdrop !== undefined ? page.card.backdrop : ""
                artWidth: 1920
                verticalAlignment: Image.AlignTop
                seed: page.card ? page.card.id : undefined
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: "#E6000000" }
                    GradientStop { position: 0.85; color: "#00000000" }
                }
            }
            Rectangle {
                width: parent.width
                height: parent.height * 0.2
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "#99000000" }
                    GradientStop { position: 1.0; color: "#00000000" }
                }
            }
            CircleIconButton {
                objectName: "title-close"
                x: parent.width - page.gutter - width
                y: 80
                size: 40
                icon: "close"
                tooltip: "Close"
                action: page.close
            }
        }

        Column {
            id: header
            x: page.gutter
            y: page.lay.wide ? hero.height - height - 28 : 0
            width: page.lay.wide ? Math.min(0.55 * page.winW, 760) : page.width - 2 * page.gutter
            spacing: 0
            parent: page.lay.wide ? hero : narrowHeader

            TitleLogo {
                titleCard: page.card
                maxWidth: Math.max(300, Math.min(560, 0.34 * page.winW))
                maxHeight: 170
                fontSize: Math.max(40, Math.min(76, page.winW / 24))
                logoWidth: 780
            }
            Item { width: 1; height: 18 }
            MetaLine {
                titleCard: page.card
                qualityLabel: page.main ? page.main.file.qualityLabel : ""
                fontSize: 16
            }
            TitleScoresLine {
                width: header.width
                scores: page.card ? page.card.criticScores : undefined
                ratings: titleRatings
            }
            RequestedLine {
                titleId: page.card ? page.card.id : undefined
                router: page.router
            }
            Item { width: 1; height: 20 }
            Flow {
                objectName: "title-actions"
                width: parent.width
                spacing: 12
                DownloadStateButton {
                    visible: page.main !== undefined
                    width: header.width
                    detail: page.detail
                    file: page.main ? page.main.file : null
                    episode: page.main ? page.main.episode : null
                    fallbackWatch: page.main && page.main.episode && page.main.episode.watch !== undefined
                        ? page.main.episode.watch
                        : page.detail && page.detail.watch !== undefined ? page.detail.watch : undefined
                    WatchTogetherButton {
                        visible: page.main !== undefined
                        detail: page.detail
                        file: page.main ? page.main.file : null
                        episode: page.main && page.main.episode ? page.main.episode : null
                    }
                    PlayOnTvButton {
                        detail: page.detail
                        file: page.main ? page.main.file : null
                    }
                }
                PlayFromBoxButton {
                    detail: page.detail
                    file: page.main ? page.main.file : null
                    episode: page.main ? page.main.episode : null
                }
                Rectangle {
                    objectName: "title-offline-hint"
                    visible: page.main === undefined && !page.online
                    width: hintRow.implicitWidth + 28
                    height: 40
                    radius: 20
                    color: "#CC1C1C1C"
                    Row {
                        id: hintRow
                        anchors.centerIn: parent
                        spacing: 8
                        KitIcon { name: "wifi_off"; size: 18; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: "Connect to the internet to download"
                            color: "white"
                            font.pixelSize: 14
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
            Row {
                objectName: "not-on-server"
                visible: page.card !== null && page.card.availability === "unavailable_on_server" && page.online
                topPadding: 14
                spacing: 8
                KitIcon { name: "cloud_off"; size: 18; color: "#FFB8AFAA" }
                Text {
                    objectName: "not-on-server-text"
                    text: page.card ? TitleRules.serverNote(TitleRules.anyDownloaded(page.card.id, page.downloadsNow)) : ""
                    color: "#FFB8AFAA"
                    font.pixelSize: 14
                }
            }
            Item { width: 1; height: 14 }
            TitleExtrasRow {
                detail: page.detail
                episode: page.main ? page.main.episode : null
                rate: titleRatings.hasView ? page.scrollToRating : null
            }
            Row {
                objectName: "title-start-now"
                readonly property var watch: page.main && page.main.episode && page.main.episode.watch !== undefined
                    ? page.main.episode.watch
                    : page.detail && page.detail.watch !== undefined ? page.detail.watch : undefined
                readonly property var duration: page.main ? page.main.file.durationS : undefined
                visible: duration !== undefined && duration > 0
                topPadding: 14
                spacing: 7
                KitIcon { name: "schedule"; size: 16; color: "#FF9A9396"; anchors.verticalCenter: parent.verticalCenter }
                EndsAt {
                    anchors.verticalCenter: parent.verticalCenter
                    remainingMs: parent.visible ? 1000 * TitleRules.remainingSeconds(parent.duration, parent.watch) : 0
                    label: TitleRules.startNowLabel(parent.watch)
                    fontSize: 14.5
                }
            }
            Text {
                objectName: "title-next-episode"
                readonly property string line: page.detail ? TitleRules.nextEpisodeLine(page.detail, page.downloadsNow) : ""
                visible: line !== ""
                topPadding: 12
                text: line
                color: "#FFBDBDBD"
                font.pixelSize: 14
            }
        }

        Item {
            id: narrowHeader
            x: 0
            width: parent.width
            height: page.lay.wide ? 0 : header.height + 8
        }

        Column {
            id: below
            x: page.gutter
            width: page.width - 2 * page.gutter
            topPadding: 12
            bottomPadding: 60
            spacing: 0

            // The text and the facts: side by side from 1250 px, else stacked.
            Flow {
                id: overview
                objectName: "title-overview"
                width: parent.width
                spacing: page.lay.sideBySide ? 48 : 20
                readonly property real textWidth: page.lay.sideBySide ? (width - 48) * 3 / 5 : width
                readonly property real factsWidth: page.lay.sideBySide ? (width - 48) * 2 / 5 : width
                Column {
                    width: overview.textWidth
                    Text {
                        width: parent.width
                        visible: text !== ""
                        text: page.detail && page.detail.tagline !== undefined ? page.detail.tagline : ""
                        textFormat: Text.PlainText
                        font.italic: true
                        font.pixelSize: 18
                        color: "white"
                        wrapMode: Text.WordWrap
                        bottomPadding: 12
                    }
                    Text {
                        width: parent.width
                        text: page.card && page.card.overview !== undefined ? page.card.overview : ""
                        textFormat: Text.PlainText
                        font.pixelSize: 17
                        lineHeight: 1.5
                        color: "white"
                        wrapMode: Text.WordWrap
                    }
                }
                Column {
                    objectName: "title-facts"
                    width: overview.factsWidth
                    spacing: 10
                    Repeater {
                        model: page.detail ? TitleRules.facts(page.detail) : []
                        Row {
                            id: fact
                            required property var modelData
                            width: parent.width
                            spacing: 4
                            Text {
                                id: factLabel
                                text: fact.modelData.label + ":"
                                font.pixelSize: 15
                                color: "#FF9E9E9E"
                            }
                            Text {
                                width: fact.width - factLabel.width - 4
                                text: fact.modelData.value
                                textFormat: Text.PlainText
                                font.pixelSize: 15
                                color: "white"
                                wrapMode: Text.WordWrap
                            }
                        }
                    }
                }
            }

            RateAndReveal {
                id: rateSection
                width: parent.width
                ratings: titleRatings
                snacks: page.snacks
            }

            TitleEpisodes {
                visible: page.season !== null
                width: parent.width
                topPadding: 44
                detail: page.detail
                season: page.season
                seasonIndex: page.seasonIndex
                shownRows: page.grownUp ? -1 : 4 * page.grown
                choose: function(number) { page.chosenSeason = number }
            }

            Loader {
                width: parent.width
                visible: page.detail !== null && page.detail.cast.length > 0
                active: visible && page.grown > page.rowSteps
                sourceComponent: castSection
            }
            Loader {
                width: parent.width
                visible: page.detail !== null && (page.card.rating !== undefined || page.detail.reviews.length > 0)
                active: visible && page.grown > page.rowSteps + 1
                sourceComponent: reviewsSection
            }
            Loader {
                width: parent.width
                visible: page.detail !== null && page.detail.similar.length > 0
                active: visible && page.grown > page.rowSteps + 2
                sourceComponent: similarSection
            }
            Loader {
                width: parent.width
                visible: page.main !== undefined
                active: visible && page.grownUp
                sourceComponent: fileSection
            }
        }
    }

    Component {
        id: castSection
        Column {
            width: parent.width
            topPadding: 44
            spacing: 16
            SectionTitle { title: "Cast" }
            ListView {
                objectName: "title-cast"
                width: parent.width
                height: 170
                orientation: ListView.Horizontal
                spacing: 18
                clip: true
                model: page.detail ? page.detail.cast : []
                delegate: Column {
                    required property var modelData
                    width: 104
                    spacing: 8
                    Item {
                        width: 104
                        height: 96
                        ArtView {
                            x: 4
                            width: 96
                            height: 96
                            path: parent.parent.modelData.profile !== undefined ? parent.parent.modelData.profile : ""
                            artWidth: 185
                            label: TitleRules.initials(parent.parent.modelData.name)
                            showLabel: true
                            seed: parent.parent.modelData.name
                        }
                    }
                    Text {
                        width: 104
                        horizontalAlignment: Text.AlignHCenter
                        text: parent.modelData.name
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                    Text {
                        width: 104
                        horizontalAlignment: Text.AlignHCenter
                        text: parent.modelData.character
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        wrapMode: Text.WordWrap
                        font.pixelSize: 12
                        color: "#FF9E9E9E"
                    }
                }
            }
        }
    }

    Component {
        id: reviewsSection
        Column {
            width: parent.width
            topPadding: 44
            spacing: 16
            SectionTitle { title: "Ratings & Reviews" }
            TitleReviews {
                width: parent.width
                detail: page.detail
            }
        }
    }

    Component {
        id: similarSection
        Column {
            width: parent.width
            topPadding: 44
            spacing: 16
            SectionTitle { title: "More Like This" }
            Grid {
                id: similar
                objectName: "title-similar"
                columns: TitleRules.similarColumns(parent.width)
                columnSpacing: 12
                rowSpacing: 16
                readonly property real cardWidth: TitleRules.similarCardWidth(parent.width)
                Repeater {
                    model: page.detail ? page.detail.similar : []
                    PosterCard {
                        required property var modelData
                        width: similar.cardWidth
                        titleCard: modelData
                        showCaption: false
                    }
                }
            }
        }
    }

    Component {
        id: fileSection
        Column {
            width: parent.width
            topPadding: 44
            spacing: 14
            SectionTitle { title: page.card ? "About " + page.card.name : "" }
            Flow {
                objectName: "title-file-info"
                width: parent.width
                spacing: 40
                Repeater {
                    model: page.main ? TitleRules.fileTiles(page.main.file,
                        page.card && page.card.contentRating !== undefined ? page.card.contentRating : undefined) : []
                    Row {
                        id: tile
                        required property var modelData
                        spacing: 10
                        width: Math.max(160, Math.min(360, implicitWidth))
                        KitIcon { name: tile.modelData.icon; size: 22; color: "#FF9E9E9E" }
                        Column {
                            width: Math.min(implicitWidth, 360 - 32)
                            Text { text: tile.modelData.label; color: "#FF9E9E9E"; font.pixelSize: 13 }
                            Text {
                                width: Math.min(implicitWidth, 360 - 32)
                                text: tile.modelData.value
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 15
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }
    }
}
