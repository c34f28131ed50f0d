import QtQuick
import Ombla

// The text and buttons of one billboard title: logo, meta line, overview
// and the actions its main action calls for (play, follow the download,
// stream, download), each with "More Info".
Column {
    id: info
    objectName: "HeroInfo"
    property var detail: null
    // The billboard's width, which decides narrow.
    property real boardWidth: 0
    readonly property bool narrow: boardWidth < 600
    readonly property var card: detail ? detail.card : null
    // Follows the downloads and the streaming gate (turning "Stream when
    // possible" on or off changes the action).
    readonly property var action: {
        gate.value // read by the rules: its change is the action's too
        return detail ? HomeRules.heroAction(downloads.hasValue ? downloads.value : undefined, detail)
                      : ({ kind: "download" })
    }
    readonly property var job: action.job !== undefined ? action.job : null
    readonly property var router: CardRules.lookUp(info, "router")

    spacing: 16

    EntryWatch { id: downloads; entry: "downloadsProvider" }
    EntryWatch { id: gate; entry: "streamingGateProvider" }

    function openTitle() {
        if (router && card)
            router.push("/title/" + card.id)
    }
    function download() {
        if (HomeRules.heroChoosesEpisodes(detail)) {
            openTitle()
            return
        }
        var host = CardRules.lookUp(info, "snackHost")
        CardActions.downloadHero(detail).then(function(message) {
            if (message && host)
                host.show(message.text, message.durationMs)
        })
    }

    TitleLogo {
        titleCard: info.card
        logoWidth: 780
        maxWidth: info.narrow ? info.boardWidth * 0.7 : Math.max(320, Math.min(600, info.boardWidth * 0.34))
        maxHeight: info.narrow ? 84 : Math.max(110, Math.min(200, info.boardWidth * 0.1))
        fontSize: info.narrow ? 34 : Math.max(40, Math.min(84, info.boardWidth / 22))
    }
    MetaLine {
        titleCard: info.card
        qualityLabel: info.detail ? HomeRules.heroQuality(info.detail) : ""
        fontSize: info.narrow ? 14 : 16
    }
    Text {
        width: info.width
        text: info.card ? info.card.overview : ""
        textFormat: Text.PlainText
        color: "white"
        style: Text.Raised
        styleColor: "#66000000"
        lineHeight: 1.4
        font.pixelSize: info.narrow ? 14 : Math.max(15, Math.min(20, info.boardWidth / 90))
        wrapMode: Text.Wrap
        maximumLineCount: info.narrow ? 4 : 6
        elide: Text.ElideRight
    }
    Flow {
        objectName: "hero-actions"
        width: info.width
        spacing: 12
        PrimaryButton {
            objectName: "hero-play"
            visible: info.action.kind === "play"
            label: "Play"
            icon: "play_arrow"
            action: function() {
                if (info.router && info.job)
                    info.router.push("/play/" + info.job.mediaFileId)
            }
        }
        PrimaryButton {
            objectName: "hero-downloading"
            visible: info.action.kind === "downloading"
            label: HomeRules.heroDownloadingLabel(info.job ? info.job.progress : 0)
            leading: Component {
                ProgressRing {
                    width: 22
                    height: 22
                    strokeWidth: 2.6
                    color: "black"
                    trackColor: "#33000000"
                    value: info.job ? info.job.progress : 0
                }
            }
            action: function() { if (info.router) info.router.go("/downloads") }
        }
        StreamButton {
            visible: info.action.kind === "stream" || (info.action.kind === "downloading" && info.action.canStream)
            detail: info.detail
            file: info.action.file !== undefined ? info.action.file : null
            episode: info.action.episode !== undefined ? info.action.episode : null
            primary: info.action.kind === "stream"
        }
        PrimaryButton {
            objectName: "hero-download"
            visible: info.action.kind === "download"
            label: "Download"
            icon: "download"
            action: info.download
        }
        SecondaryButton {
            objectName: "hero-more-info"
            label: "More Info"
            icon: "info"
            action: info.openTitle
        }
        CircleIconButton {
            objectName: "hero-download-round"
            visible: info.action.kind === "stream"
            size: 48
            icon: "download"
            tooltip: info.detail ? HomeRules.heroDownloadTooltip(info.detail) : "Download"
            action: info.download
        }
    }
}
