import QtQuick
import Ombla

// How much of the download drive the app's downloads take, beside other
// files and free space. The drive is read again every 30 s while the bar
// is on screen.
Rectangle {
    id: bar
    property real usedBytes: 0

    EntryWatch { id: disk; entry: "diskUsageProvider" }
    EntryWatch { id: prefs; entry: "prefsProvider" }
    readonly property var view: DownloadsRules.storage(disk.hasValue ? disk.value : undefined, usedBytes)

    objectName: "storage-bar"
    radius: 12
    color: "#FF1F1A1C"
    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        Row {
            width: parent.width
            spacing: 8
            KitIcon { name: "storage"; size: 18; color: "#FF9E9E9E" }
            Text {
                objectName: "download-folder"
                width: parent.width - 26
                text: DownloadsRules.folder(prefs.hasValue ? prefs.value.downloadDir : "")
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: "#FFB8AFAA"
                font.pixelSize: 13
            }
        }
        Item {
            objectName: "storage-track"
            width: parent.width
            height: 10
            Rectangle { anchors.fill: parent; radius: 5; color: "#FF2E2A2B" }
            Row {
                visible: bar.view.known
                anchors.fill: parent
                Rectangle {
                    objectName: "segment-other"
                    width: parent.width * bar.view.otherWeight / 1000
                    height: 10
                    color: "#FF8A8486"
                }
                Rectangle {
                    objectName: "segment-app"
                    width: parent.width * bar.view.appWeight / 1000
                    height: 10
                    color: Theme.accent
                }
                Rectangle {
                    objectName: "segment-free"
                    width: parent.width * bar.view.freeWeight / 1000
                    height: 10
                    color: "#FF3A3536"
                }
            }
        }
        Flow {
            width: parent.width
            spacing: 18
            StorageLegend { objectName: "legend-app"; swatch: Theme.accent; text: bar.view.appText }
            StorageLegend {
                objectName: "legend-other"
                visible: bar.view.known
                swatch: "#FF8A8486"
                text: bar.view.otherText
            }
            StorageLegend {
                objectName: "legend-free"
                visible: bar.view.known
                swatch: "#FF5A5456"
                text: bar.view.freeText
            }
        }
    }
}
