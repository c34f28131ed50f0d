import QtQuick
import Ombla

// One finished episode inside its series' group, lined up with the
// header's text, with the watch bar once more than 1 % is watched.
Item {
    id: episodeRow
    property var row: ({})
    signal playAsked()
    signal deleteAsked()

    EntryWatch { id: watch; entry: "fileWatchStateProvider"; arg: episodeRow.row.mediaFileId || 0 }
    readonly property real bar: DownloadsRules.watchBar(watch.hasValue ? watch.value : undefined)

    objectName: "episode-row-" + row.id
    implicitHeight: 1 + 10 + thumb.height + 10

    Rectangle { x: 88; width: parent.width - 88; height: 1; color: "#1FFFFFFF" }
    Row {
        x: 88
        y: 11
        width: parent.width - 88
        spacing: 12
        DownloadThumb {
            id: thumb
            thumbWidth: 120
            thumbPath: episodeRow.row.thumb || ""
            titleName: episodeRow.row.titleName || ""
            titleId: episodeRow.row.titleId || 0
        }
        Column {
            width: parent.width - thumb.width - actions.width - 2 * parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                width: parent.width
                text: episodeRow.row.label || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Text {
                text: episodeRow.row.sizeText || ""
                textFormat: Text.PlainText
                color: "#FF9E9E9E"
                font.pixelSize: 12
            }
            ThinProgress {
                objectName: "watch-bar"
                visible: episodeRow.bar >= 0
                width: 160
                height: 3
                value: Math.max(0, episodeRow.bar)
                fillColor: Theme.accent
                trackColor: "#26FFFFFF"
            }
        }
        DownloadActions {
            id: actions
            anchors.verticalCenter: parent.verticalCenter
            row: episodeRow.row
            onPlayAsked: episodeRow.playAsked()
            onDeleteAsked: episodeRow.deleteAsked()
        }
    }
}
