import QtQuick
import Ombla

// The finished downloads of one title: a header that opens the title, and
// for a series one row per episode.
Rectangle {
    id: group
    property var titleGroup: ({})
    signal openTitle()
    signal playAsked(var row)
    signal deleteAsked(var row)

    objectName: "completed-group-" + group.titleGroup.titleId
    radius: 12
    color: "#FF1F1A1C"
    implicitHeight: column.implicitHeight + 24

    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 10
        Item {
            width: parent.width
            height: 90
            MouseArea {
                objectName: "group-header"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: group.openTitle()
            }
            Row {
                anchors.fill: parent
                spacing: 16
                ArtView {
                    width: 60
                    height: 90
                    path: group.titleGroup.poster || ""
                    artWidth: 185
                    label: group.titleGroup.titleName || ""
                    showLabel: true
                    seed: group.titleGroup.titleId
                }
                Column {
                    width: parent.width - 60 - 16 - (filmActions.visible ? filmActions.width + 16 : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        width: parent.width
                        text: group.titleGroup.heading || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "white"
                        font.pixelSize: 17
                        font.bold: true
                    }
                    Text {
                        objectName: "group-info"
                        width: parent.width
                        text: group.titleGroup.info || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "#FF9E9E9E"
                        font.pixelSize: 13
                    }
                }
                DownloadActions {
                    id: filmActions
                    visible: !group.titleGroup.isShow
                    anchors.verticalCenter: parent.verticalCenter
                    row: group.titleGroup.first
                    onPlayAsked: group.playAsked(group.titleGroup.first)
                    onDeleteAsked: group.deleteAsked(group.titleGroup.first)
                }
            }
        }
        Repeater {
            model: group.titleGroup.isShow ? group.titleGroup.rows : []
            EpisodeDownloadRow {
                required property var modelData
                width: column.width
                row: modelData
                onPlayAsked: group.playAsked(modelData)
                onDeleteAsked: group.deleteAsked(modelData)
            }
        }
    }
}
