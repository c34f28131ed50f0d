import QtQuick
import Ombla

// The title page's download-or-play control for one media file: Download
// while there is no job, the job's state with pause, resume or retry while
// it runs, and Play or "Resume from" once the file is on disk.
Item {
    id: button
    property var detail: null
    property var file: null
    property var episode: null
    property var fallbackWatch: undefined
    // Further actions for the same file, after the download and play ones.
    default property alias extras: extraSlot.data

    readonly property var fileId: file ? file.id : 0
    readonly property var job: downloads.hasValue ? downloads.value.jobFor(fileId) : undefined
    readonly property bool noJob: job === undefined || job.status === "canceled"
    readonly property bool completed: !noJob && job.status === "completed"
    readonly property var watch: fileWatch.hasValue && fileWatch.value !== undefined ? fileWatch.value : fallbackWatch
    readonly property bool resumable: watch !== undefined && watch !== null && watch.resumable
    readonly property real position: watch !== undefined && watch !== null ? watch.positionS : 0
    readonly property string statusText: noJob ? "" : job.statusLabel
    readonly property var router: CardRules.lookUp(button, "router")

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    EntryWatch { id: downloads; entry: "downloadsProvider" }
    EntryWatch { id: fileWatch; entry: "fileWatchStateProvider"; arg: button.fileId }

    function push(location) { if (router) router.push(location) }
    function download() {
        var host = CardRules.lookUp(button, "snackHost")
        CardActions.downloadFile(button.detail, button.file, button.episode).then(function(message) {
            if (message && host)
                host.show(message.text, message.durationMs)
        })
    }

    Column {
        id: column
        width: button.width
        spacing: 8
        Flow {
            id: group
            width: button.width
            spacing: 10
            StreamButton {
                // A file already on disk plays; streaming it would add nothing.
                visible: canStream && !button.completed
                detail: button.detail
                file: button.file
                episode: button.episode
                primary: button.noJob
            }
            PrimaryButton {
                objectName: "download-" + button.fileId
                visible: button.noJob
                label: "Download"
                icon: "download"
                action: button.download
            }
            PrimaryButton {
                objectName: "play-" + button.fileId
                visible: button.completed
                label: button.resumable ? "Resume from " + CardRules.seconds(button.position) : "Play"
                icon: "play_arrow"
                action: function() { button.push("/play/" + button.fileId) }
            }
            CircleIconButton {
                objectName: "start-over-" + button.fileId
                visible: button.completed && button.resumable
                size: 44
                icon: "replay"
                tooltip: "Start over"
                action: function() { button.push("/play/" + button.fileId + "?start=0") }
            }
            SecondaryButton {
                objectName: "status-" + button.fileId
                visible: !button.noJob && !button.completed
                label: button.statusText
                leading: button.job && button.job.status === "failed" ? failedIcon : ring
                action: function() { if (button.router) button.router.go("/downloads") }
            }
            CircleIconButton {
                objectName: "control-" + button.fileId
                visible: !button.noJob && !button.completed
                size: 44
                icon: !button.job ? "pause" : button.job.status === "paused" ? "play_arrow"
                      : button.job.status === "failed" ? "refresh" : "pause"
                tooltip: !button.job ? "" : button.job.status === "paused" ? "Resume download"
                         : button.job.status === "failed" ? "Retry" : "Pause download"
                action: function() {
                    if (button.job.status === "paused" || button.job.status === "failed")
                        CardActions.resume(button.job.id)
                    else
                        CardActions.pause(button.job.id)
                }
            }
            PrimaryButton {
                objectName: "play-now-" + button.fileId
                visible: !button.noJob && !button.completed
                         && CardActions.canPlayNow(downloads.value, button.fileId, button.position)
                label: "Play now"
                icon: "play_arrow"
                action: function() { button.push("/play/" + button.fileId) }
            }
            Row {
                id: extraSlot
                spacing: 10
                visible: children.length > 0
            }
        }
        Text {
            objectName: "downloadNote"
            readonly property bool error: !button.noJob && (button.job.status === "failed" || button.job.status === "paused")
                                          && button.job.lastError !== ""
            readonly property bool speed: !button.noJob && button.job.status === "downloading" && button.job.speed > 0
            visible: error || speed
            width: Math.min(implicitWidth, 480)
            text: error ? button.job.lastError
                  : speed ? CardRules.speed(button.job.speed) + " · " + CardRules.eta(button.job.etaS) : ""
            textFormat: Text.PlainText
            color: error ? "#FFFFA3A3" : "#FF9A9396"
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
    Component {
        id: ring
        ProgressRing {
            objectName: "status-ring"
            width: 22
            height: 22
            strokeWidth: 2.6
            value: button.job ? button.job.progress : 0
            spinning: button.job ? button.job.status === "waiting" : false
            RotationAnimator on rotation {
                running: button.job ? button.job.status === "waiting" : false
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
            }
        }
    }
    Component {
        id: failedIcon
        KitIcon { name: "error_outline"; size: 20; color: "white" }
    }
}
