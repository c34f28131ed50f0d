import QtQuick
import Ombla

// "My Downloads": the queue of unfinished downloads (reordered by dragging
// a tile's handle), the finished downloads by title and the storage bar.
// Everything comes from the local job list, so the page works offline.
Item {
    id: screen
    property var route: ({})
    property var router: null
    // The top bar takes its backdrop once the page is scrolled.
    readonly property Flickable pageFlickable: page
    objectName: "DownloadsScreen"

    readonly property real gutter: Theme.pageGutter(width)

    function push(location) { if (router) router.push(location) }
    function askCancel(row) {
        confirm.confirm("Cancel download", row.cancelMessage, "Cancel this download?",
                        "Keep downloading", function(ok) { if (ok) controller.cancel(row.id) })
    }
    function askDelete(row) {
        confirm.confirm("Delete", row.deleteMessage, "Delete this download?", "Cancel",
                        function(ok) { if (ok) controller.deleteCompleted(row.id) })
    }

    DownloadsController { id: controller }
    ConfirmDialog { id: confirm }

    EmptyState {
        objectName: "downloads-empty"
        anchors.fill: parent
        visible: !controller.hasJobs
        icon: "download"
        title: "No downloads yet"
        message: "Movies and shows you download appear here, ready to watch anytime, even without internet."
        action: Component {
            PrimaryButton {
                objectName: "find-something"
                label: "Find something to download"
                action: function() { if (screen.router) screen.router.go("/") }
            }
        }
    }

    Flickable {
        id: page
        objectName: "downloads-page"
        visible: controller.hasJobs
        anchors.fill: parent
        contentHeight: column.height + ShellRules.pageTop + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: screen.gutter
            y: ShellRules.pageTop
            width: page.width - 2 * screen.gutter
            spacing: 20

            Item {
                width: parent.width
                height: 52
                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - buttons.width - 16
                    height: parent.height
                    text: "My Downloads"
                    color: "white"
                    font.pixelSize: 40
                    font.weight: Font.ExtraBold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 20
                    verticalAlignment: Text.AlignVCenter
                }
                Row {
                    id: buttons
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    SecondaryButton {
                        objectName: "pause-all"
                        visible: controller.pauseAllShown
                        compact: true
                        icon: "pause"
                        label: "Pause all"
                        action: function() { controller.pauseAll() }
                    }
                    PrimaryButton {
                        objectName: "resume-all"
                        visible: controller.resumeAllShown
                        compact: true
                        icon: "play_arrow"
                        label: "Resume all"
                        action: function() { controller.resumeAll() }
                    }
                }
            }

            StorageBar {
                width: parent.width
                usedBytes: controller.usedBytes
            }

            SectionTitle {
                objectName: "section-downloading"
                visible: queue.count > 0
                width: parent.width
                title: "Downloading"
                trailing: queue.count >= 2 ? hint : null
                Component {
                    id: hint
                    Text {
                        objectName: "drag-hint"
                        text: "Drag to reorder"
                        color: "#FF9E9E9E"
                        font.pixelSize: 13
                    }
                }
            }

            ListView {
                id: queue
                objectName: "queue"
                visible: count > 0
                width: parent.width
                height: contentHeight
                interactive: false
                spacing: 10
                model: controller.queue
                delegate: QueueTile {
                    required property var modelData
                    required property int index
                    width: queue.width
                    row: modelData
                    // The model's row is the job's place among the active jobs.
                    place: index
                    count: queue.count
                    onDropped: function(finalIndex) { controller.reorder(modelData.id, finalIndex) }
                    onMainControl: {
                        if (modelData.control === "pause")
                            controller.pause(modelData.id)
                        else
                            controller.resume(modelData.id)
                    }
                    onSignInAsked: controller.signIn()
                    onCancelAsked: screen.askCancel(modelData)
                }
            }

            SectionTitle {
                objectName: "section-downloaded"
                visible: controller.groups.length > 0
                width: parent.width
                title: "Downloaded"
            }

            Repeater {
                model: controller.groups
                CompletedGroup {
                    required property var modelData
                    width: column.width
                    titleGroup: modelData
                    onOpenTitle: screen.push("/title/" + modelData.titleId)
                    onPlayAsked: function(row) { screen.push("/play/" + row.mediaFileId) }
                    onDeleteAsked: function(row) { screen.askDelete(row) }
                }
            }
        }
    }
}
