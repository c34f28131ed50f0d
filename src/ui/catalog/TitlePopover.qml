import QtQuick
import Ombla

// The enlarged card of a home row: the title's main action (play, the
// download's progress, stream or download), the list toggle, "More info",
// and the title's meta, scores and genres. It follows the downloads, so an
// open popover turns from Download to the progress ring and then to Play.
Item {
    id: pop
    property var titleCard: null
    property var progress: undefined
    property var caption: undefined
    property string artPath: ""
    property var mediaFileId: undefined
    // The card that holds the popover: messages and navigation go through
    // its screen, even after the popover has closed.
    property Item anchorItem: null

    readonly property var titleId: titleCard ? titleCard.id : 0
    // The action follows the downloads, the streaming gate and, while
    // streaming may be offered, the title's detail (its files and episodes
    // say what would stream).
    readonly property bool streamsWhenPossible: gate.hasValue && gate.value.streamWhenPossible
    readonly property var action: {
        gate.value // read by the rules: its change is the action's too
        return CardRules.primaryAction(downloads.value, titleId, mediaFileId,
                                       detail.hasValue ? detail.value : null)
    }
    readonly property string kind: action.kind
    readonly property var job: action.job
    readonly property bool hasProgress: progress !== undefined && progress !== null
    readonly property bool hasCaption: caption !== undefined && caption !== null && caption !== ""
    readonly property bool isShow: titleCard ? titleCard.isShow : false
    readonly property string shownArt: artPath !== "" ? artPath
        : (titleCard && titleCard.backdrop !== undefined ? titleCard.backdrop
           : (titleCard && titleCard.poster !== undefined ? titleCard.poster : ""))
    readonly property real pictureHeight: width * 9 / 16

    implicitHeight: pictureHeight + 8 + body.implicitHeight + 16

    EntryWatch { id: downloads; entry: "downloadsProvider" }
    EntryWatch { id: gate; entry: "streamingGateProvider" }
    EntryWatch {
        id: detail
        entry: "titleDetailProvider"
        arg: pop.titleId
        active: pop.titleId !== 0 && pop.streamsWhenPossible
    }

    function _from() { return pop.anchorItem ? pop.anchorItem : pop }
    function _router() { return CardRules.lookUp(_from(), "router") }
    function push(location) {
        var r = _router()
        if (r)
            r.push(location)
    }
    function go(location) {
        var r = _router()
        if (r)
            r.go(location)
    }
    function download() {
        if (pop.isShow) {
            push("/title/" + pop.titleId)
            return
        }
        // The host is found now: the popover may be gone when the answer comes.
        var host = CardRules.lookUp(_from(), "snackHost")
        CardActions.downloadFilm(pop.titleCard).then(function(message) {
            if (message && host)
                host.show(message.text, message.durationMs)
        })
    }

    Item {
        id: top
        width: pop.width
        height: pop.pictureHeight
        ArtView {
            anchors.fill: parent
            path: pop.shownArt
            artWidth: Art.bucket(1.4 * pop.width)
            seed: pop.titleId
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.55; color: "#00161012" }
                GradientStop { position: 1.0; color: "#FF161012" }
            }
        }
        TitleLogo {
            x: 14
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            titleCard: pop.titleCard
            maxWidth: 0.55 * pop.width
            maxHeight: 0.35 * pop.pictureHeight
            fontSize: 24
            logoWidth: 500
        }
    }

    Column {
        id: body
        x: 14
        y: top.height + 8
        width: pop.width - 28
        spacing: 0

        Item {
            width: parent.width
            height: 40
            Row {
                id: actions
                spacing: 8
                CircleIconButton {
                    objectName: "popover-play-" + pop.titleId
                    visible: pop.kind === "play"
                    size: 40
                    filled: true
                    icon: "play_arrow"
                    tooltip: "Play"
                    action: function() { if (pop.job) pop.push("/play/" + pop.job.mediaFileId) }
                }
                CircleIconButton {
                    objectName: "popover-downloading-" + pop.titleId
                    visible: pop.kind === "downloading"
                    size: 40
                    tooltip: pop.job ? "Downloading " + Math.round(pop.job.progress * 100) + "%" : ""
                    iconWidget: Component {
                        ProgressRing {
                            width: 22
                            height: 22
                            strokeWidth: 2.5
                            value: pop.job ? pop.job.progress : 0
                        }
                    }
                    action: function() { pop.go("/downloads") }
                }
                StreamCircleButton {
                    objectName: "popover-stream-" + (pop.action.file !== undefined ? pop.action.file.id : 0)
                    wanted: pop.action.file !== undefined
                            && (pop.kind === "stream" || (pop.kind === "downloading" && pop.action.canStream))
                    filled: pop.kind === "stream"
                    caller: pop._from()
                    detail: pop.action.detail !== undefined ? pop.action.detail : null
                    file: pop.action.file !== undefined ? pop.action.file : null
                    episode: pop.action.episode !== undefined ? pop.action.episode : null
                }
                CircleIconButton {
                    objectName: "popover-download-" + pop.titleId
                    visible: pop.kind === "download" || pop.kind === "stream"
                    size: 40
                    filled: pop.kind === "download"
                    icon: "download"
                    tooltip: pop.isShow ? "Choose episodes" : "Download"
                    action: pop.download
                }
                WatchlistToggleButton {
                    titleCard: pop.titleCard
                    size: 40
                }
            }
            CircleIconButton {
                objectName: "popover-more-" + pop.titleId
                anchors.right: parent.right
                size: 40
                icon: "expand_more"
                tooltip: "More info"
                action: function() { pop.push("/title/" + pop.titleId) }
            }
        }
        Item { width: 1; height: 12 }
        Text {
            visible: pop.hasCaption
            width: parent.width
            text: pop.hasCaption ? pop.caption : ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item { visible: pop.hasCaption; width: 1; height: 8 }
        ThinProgress {
            visible: pop.hasProgress
            width: parent.width
            implicitHeight: 3
            value: pop.hasProgress ? pop.progress : 0
        }
        Item { visible: pop.hasProgress; width: 1; height: 10 }
        MetaLine {
            width: parent.width
            titleCard: pop.titleCard
            fontSize: 13
        }
        Item {
            visible: badges.hasScores
            width: 1
            height: 8
        }
        CriticBadges {
            id: badges
            width: parent.width
            scores: pop.titleCard ? pop.titleCard.criticScores : undefined
            compact: true
        }
        Item { width: 1; height: 8 }
        GenreLine {
            width: Math.min(implicitWidth, parent.width)
            genres: pop.titleCard ? pop.titleCard.genres : []
            maxCount: 3
            fontSize: 13
        }
        Item { visible: pop.kind === "play"; width: 1; height: 8 }
        Row {
            objectName: "popoverDownloaded"
            visible: pop.kind === "play"
            spacing: 4
            KitIcon {
                name: "check_circle"
                size: 14
                color: "#FF6FF0D2"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "Downloaded"
                textFormat: Text.PlainText
                color: "#FF6FF0D2"
                font.pixelSize: 12
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
