import QtQuick
import Ombla

// One episode of the season shown: number, still, texts and the one action
// its file, download job and watch position call for. It follows the
// download list and the watch store by itself. A season is a wall of
// these, so the parts most rows never show (the play layer, the watch bar,
// the job and downloaded lines) are only made for the rows that show them.
Item {
    id: row
    property var detail: null
    property var episode: null
    property bool hovered: hover.hovered

    readonly property var file: episode && episode.file !== undefined ? episode.file : undefined
    readonly property var fileId: file !== undefined ? file.id : 0
    readonly property var job: file !== undefined && downloads.hasValue ? downloads.value.jobFor(fileId) : undefined
    readonly property bool downloaded: job !== undefined && job.status === "completed"
    readonly property bool running: job !== undefined && !downloaded && job.status !== "canceled"
    readonly property var watch: file === undefined ? undefined
        : fileWatch.hasValue && fileWatch.value !== undefined ? fileWatch.value
        : episode.watch !== undefined ? episode.watch : undefined
    readonly property var action: TitleRules.episodeAction(downloads.hasValue ? downloads.value : undefined,
                                                           episode, watch)
    readonly property var bar: TitleRules.watchBar(watch)
    readonly property var router: CardRules.lookUp(row, "router")

    objectName: "episode-row-" + (episode ? episode.id : 0)
    implicitHeight: Math.max(still.height, texts.implicitHeight) + 24

    EntryWatch { id: downloads; entry: "downloadsProvider" }
    EntryWatch {
        id: fileWatch
        entry: "fileWatchStateProvider"
        arg: row.fileId
        active: row.file !== undefined
    }

    function play() {
        if (router && file !== undefined)
            router.push("/play/" + fileId)
    }
    function act(control) {
        if (control === "download")
            CardActions.downloadFile(detail, file, episode)
        else if (control === "pause" && job !== undefined)
            CardActions.pause(job.id)
        else if ((control === "resume" || control === "retry") && job !== undefined)
            CardActions.resume(job.id)
        else if (control === "play")
            play()
    }

    Rectangle {
        anchors.fill: parent
        color: row.hovered ? "#14FFFFFF" : "transparent"
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    HoverHandler { id: hover }
    // A tap outside the buttons plays a downloaded episode, and nothing else.
    TapHandler { onTapped: if (row.downloaded) row.play() }

    Text {
        id: number
        width: 36
        anchors.verticalCenter: parent.verticalCenter
        text: row.episode ? String(row.episode.episodeNumber) : ""
        font.pixelSize: 24
        color: "#FFBDBDBD"
    }
    Item {
        id: still
        x: number.width + 12
        anchors.verticalCenter: parent.verticalCenter
        width: 168
        height: 94
        clip: true
        ArtView {
            anchors.fill: parent
            path: row.episode && row.episode.still !== undefined ? row.episode.still
                : row.detail && row.detail.card.backdrop !== undefined ? row.detail.card.backdrop : ""
            artWidth: 342
            seed: row.episode ? row.episode.id : undefined
        }
        Loader {
            anchors.fill: parent
            active: row.downloaded
            sourceComponent: Rectangle {
                objectName: "episode-play-layer"
                radius: 4
                visible: row.hovered
                color: "#66000000"
                KitIcon { anchors.centerIn: parent; name: "play_circle"; size: 44; color: "white" }
            }
        }
        Loader {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 4
            active: row.bar !== undefined
            sourceComponent: ThinProgress {
                objectName: "episode-watch-bar"
                value: row.bar !== undefined ? row.bar : 0
            }
        }
    }
    Column {
        id: texts
        x: still.x + still.width + 18
        width: (stream.visible ? stream.x : control.x) - 20 - x
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Row {
            width: parent.width
            spacing: 10
            Text {
                width: Math.min(implicitWidth, parent.width - runtime.implicitWidth - 10)
                text: row.episode ? TitleRules.episodeTitle(row.episode) : ""
                textFormat: Text.PlainText
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                color: "white"
            }
            Text {
                id: runtime
                text: row.episode ? TitleRules.runtime(row.episode.runtimeMin) : ""
                font.pixelSize: 14
                color: "#FF9E9E9E"
            }
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: row.episode && row.episode.overview !== undefined ? row.episode.overview : ""
            textFormat: Text.PlainText
            font.pixelSize: 14
            lineHeight: 1.4
            color: "#FF9E9E9E"
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        // Hidden while empty, so the column keeps no spacing for it.
        Loader {
            visible: active
            active: row.running
            sourceComponent: Row {
                objectName: "episode-job-line"
                topPadding: 2
                spacing: 10
                ThinProgress {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 160
                    height: 3
                    value: row.job !== undefined ? row.job.progress : 0
                }
                Text {
                    text: row.job !== undefined ? row.job.statusLabel : ""
                    font.pixelSize: 12
                    color: "#FF9E9E9E"
                }
            }
        }
        Loader {
            visible: active
            active: row.downloaded
            sourceComponent: Row {
                objectName: "episode-downloaded-line"
                topPadding: 2
                spacing: 6
                KitIcon { name: "download_done"; size: 14; color: "#FF6FF0D2"; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: row.file !== undefined ? TitleRules.downloadedLine(row.file.size) : ""
                    font.pixelSize: 12
                    color: "#FF6FF0D2"
                }
            }
        }
    }
    // Before the download button of a file with no job, while it may
    // stream now.
    StreamCircleButton {
        id: stream
        objectName: "episode-stream-" + row.fileId
        anchors.right: control.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        filled: true
        wanted: row.action.control === "download"
        caller: row
        detail: row.detail
        file: row.file !== undefined ? row.file : null
        episode: row.episode
    }
    CircleIconButton {
        id: control
        objectName: "episode-action-" + (row.episode ? row.episode.id : 0)
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        size: 40
        icon: row.action.control === "unavailable" ? "hourglass_empty"
            : row.action.control === "download" ? "download"
            : row.action.control === "resume" ? "play_circle_outline"
            : row.action.control === "retry" ? "refresh" : "play_arrow"
        filled: row.action.control === "play"
        tooltip: row.action.tooltip
        iconWidget: row.action.control === "pause" ? ring : null
        action: row.action.control === "unavailable" ? null : function() { row.act(row.action.control) }
    }
    Component {
        id: ring
        Item {
            width: 30
            height: 30
            ProgressRing {
                anchors.fill: parent
                strokeWidth: 2.5
                color: Theme.slot(7)
                trackColor: "#33FFFFFF"
                value: row.job !== undefined ? row.job.progress : 0
                spinning: row.action.indeterminate
                RotationAnimator on rotation {
                    running: row.action.indeterminate
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                }
            }
            KitIcon { anchors.centerIn: parent; name: "pause"; size: 16; color: "white" }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#1FFFFFFF"
    }
}
