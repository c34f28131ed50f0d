import QtQuick
import QtQuick.Controls
import Ombla

// Every media file of the title, each a row that opens onto its subtitle
// files: removed behind a question, uploaded from this computer with their
// language, or found online through the server. A file's subtitles are
// read only while its row is open, and a change reads only that list.
AdminCard {
    id: card
    objectName: "files-card"
    title: "Files and subtitles"
    // The AdminTitleDetail.
    property var detail: undefined
    readonly property var files: detail ? detail.files : []

    Column {
        spacing: 6
        Text {
            objectName: "files-none"
            visible: card.files.length === 0
            text: "No files for this title yet."
            textFormat: Text.PlainText
            color: "#FF857B77"
            font.pixelSize: 14
        }
        Repeater {
            model: card.files
            delegate: FileTile {
                required property var modelData
                width: parent ? parent.width : 0
                file: modelData.file
                label: modelData.label
                expanded: card.files.length === 1
            }
        }
    }

    component FileTile: Column {
        id: tile
        property var file: undefined
        property string label: ""
        property bool expanded: false
        objectName: "file-" + (file ? file.id : "")
        spacing: 8

        Item {
            width: tile.width
            height: 48
            Column {
                anchors.left: parent.left
                anchors.right: chevron.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "file-label"
                    width: parent.width
                    text: tile.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "white"
                    font.pixelSize: 15
                }
                Text {
                    objectName: "file-line"
                    text: tile.file ? LibraryViews.fileLine(tile.file.qualityLabel, tile.file.size) : ""
                    textFormat: Text.PlainText
                    color: "#FF857B77"
                    font.pixelSize: 13
                }
            }
            KitIcon {
                id: chevron
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: tile.expanded ? "expand_less" : "expand_more"
                size: 22
                color: "#FFB8AFAA"
            }
            MouseArea {
                objectName: "file-toggle-" + (tile.file ? tile.file.id : "")
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: tile.expanded = !tile.expanded
            }
        }
        // Made only while open, so its watch (and the request) lives as long.
        Loader {
            width: tile.width
            active: tile.expanded
            visible: active
            sourceComponent: Component {
                SubtitleList {
                    fileId: tile.file.id
                }
            }
        }
    }

    component SubtitleList: Column {
        id: list
        property var fileId: 0
        spacing: 8

        EntryWatch { id: subs; entry: "adminFileSubtitlesProvider"; arg: list.fileId }

        AdminAsync {
            width: list.width
            watch: subs
            content: Component {
                Column {
                    spacing: 2
                    Text {
                        objectName: "subs-none"
                        visible: subs.value.length === 0
                        text: "No subtitle files."
                        textFormat: Text.PlainText
                        color: "#FF857B77"
                        font.pixelSize: 14
                    }
                    Repeater {
                        model: subs.value
                        delegate: Item {
                            id: row
                            required property var modelData
                            objectName: "sub-" + modelData.id
                            width: parent ? parent.width : 0
                            height: 44
                            KitIcon {
                                id: subIcon
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                name: "subtitles"
                                size: 20
                                color: "#FFB8AFAA"
                            }
                            Column {
                                anchors.left: subIcon.right
                                anchors.leftMargin: 12
                                anchors.right: remove.left
                                anchors.verticalCenter: parent.verticalCenter
                                Text {
                                    objectName: "sub-title"
                                    width: parent.width
                                    text: LibraryViews.subtitleTitle(row.modelData)
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: "white"
                                    font.pixelSize: 14
                                }
                                Text {
                                    objectName: "sub-origin"
                                    text: LibraryViews.subtitleOrigin(row.modelData)
                                    textFormat: Text.PlainText
                                    color: "#FF857B77"
                                    font.pixelSize: 12
                                }
                            }
                            KitIconButton {
                                id: remove
                                objectName: "delete-sub-" + row.modelData.id
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                icon: "delete_outline"
                                tooltip: TitleMediaViews.removeTooltip(row.modelData)
                                size: 32
                                action: function() { list._remove(row.modelData) }
                            }
                        }
                    }
                }
            }
        }
        Row {
            spacing: 10
            SecondaryButton {
                objectName: "sub-upload-" + list.fileId
                label: "Upload…"
                icon: "drive_folder_upload"
                compact: true
                action: function() { list._upload() }
            }
            SecondaryButton {
                objectName: "sub-fetch-" + list.fileId
                label: "Find on OpenSubtitles"
                icon: "search"
                compact: true
                action: function() { list._fetch() }
            }
        }

        function _remove(subtitle) {
            var id = subtitle.id
            confirm.ask("Remove", TitleMediaViews.removeMessage(subtitle), "Remove these subtitles?", true,
                        function(yes) {
                            if (yes && list)
                                TitleMediaActions.removeSubtitle(list, list.fileId, id)
                        })
        }
        function _upload() {
            AdminFilePicker.pickSubtitle().then(function(path) {
                if (path === undefined || !list)
                    return
                var d = languageDialog.createObject(list)
                d.ask(function(answer) {
                    if (answer !== undefined && list)
                        TitleMediaActions.uploadSubtitle(list, list.fileId, path, answer.code, answer.forced)
                })
            })
        }
        function _fetch() {
            var fileId = list.fileId
            var d = searchDialog.createObject(list, { mediaFileId: fileId })
            d.ask(function(fetched) {
                if (fetched === true)
                    TitleMediaActions.reloadSubtitles(fileId)
            })
        }

        ConfirmAction { id: confirm }
        Component { id: languageDialog; SubtitleLanguageDialog {} }
        Component { id: searchDialog; SubtitleSearchDialog {} }
    }
}
