import QtQuick
import QtQuick.Controls
import Ombla

// The library's titles for an administrator: the unmatched ones or the
// latest added, each with its editor, a match fix and a metadata refresh.
Column {
    id: page
    objectName: "library-page"
    spacing: 16
    property var goTo: null
    // "unmatched" or "all".
    property string filter: "unmatched"

    EntryWatch { id: titles; entry: "adminTitlesProvider"; arg: page.filter }

    function _edit(id) {
        if (typeof goTo === "function")
            goTo("/admin/title/" + id)
    }
    function _findTitle() {
        titlePicker.createObject(page, { heading: "Edit a title" }).ask(function(card) {
            if (card !== undefined && page.visible)
                page._edit(card.id)
        })
    }
    function _fixMatch(title) {
        fixMatch.createObject(page, { title: title, host: page }).open()
    }

    AdminPageHeader {
        width: page.width
        title: "Library"
        subtitle: "Fix matches, artwork, details and subtitles."
        SecondaryButton {
            objectName: "find-title"
            label: "Edit a title…"
            icon: "search"
            compact: true
            action: function() { page._findTitle() }
        }
        Row {
            objectName: "library-filter"
            spacing: 6
            AdminChoiceChip {
                objectName: "filter-unmatched"
                label: "Unmatched"
                selected: page.filter === "unmatched"
                onChosen: page.filter = "unmatched"
            }
            AdminChoiceChip {
                objectName: "filter-all"
                label: "Recently added"
                selected: page.filter === "all"
                onChosen: page.filter = "all"
            }
        }
    }

    ShareHealthCard { width: page.width }

    AdminAsync {
        width: page.width
        watch: titles
        content: Component {
            AdminCard {
                objectName: "library-titles"
                Column {
                    spacing: 4
                    Text {
                        objectName: "library-empty"
                        visible: titles.value.length === 0
                        text: "Everything is matched. Nice and tidy."
                        textFormat: Text.PlainText
                        color: "#FFB8AFAA"
                        font.pixelSize: 15
                    }
                    Repeater {
                        model: titles.value
                        delegate: TitleRow {
                            required property var modelData
                            width: parent ? parent.width : 0
                            title: modelData
                        }
                    }
                }
            }
        }
    }

    component TitleRow: Item {
        id: row
        property var title: null
        readonly property var card: title ? title.card : null
        objectName: card ? "admin-title-" + card.id : ""
        height: 72
        ArtView {
            id: poster
            width: 40
            height: 60
            anchors.verticalCenter: parent.verticalCenter
            path: row.card && row.card.poster ? row.card.poster : ""
            artWidth: 92
            label: row.card ? row.card.name : ""
            seed: row.card ? row.card.id : undefined
            clip: true
        }
        Column {
            anchors.left: poster.right
            anchors.leftMargin: 14
            anchors.right: tail.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                objectName: "title-name"
                width: parent.width
                text: row.card ? LibraryViews.nameWithYear(row.card.name, row.card.year) : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 15
                font.weight: 700
            }
            Text {
                objectName: "title-folder"
                width: parent.width
                text: row.title && row.title.folderPath !== undefined ? row.title.folderPath : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "#FF857B77"
                font.pixelSize: 12
            }
        }
        Row {
            id: tail
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Rectangle {
                id: chip
                objectName: row.card ? "folders-" + row.card.id : ""
                visible: row.title !== null && row.title.folders.length >= 2
                anchors.verticalCenter: parent.verticalCenter
                width: chipText.implicitWidth + 16
                height: 22
                radius: 11
                color: "#22FFFFFF"
                readonly property string tooltip: row.title ? LibraryViews.foldersTooltip(row.title.folders) : ""
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: row.title ? row.title.folders.length + " folders" : ""
                    textFormat: Text.PlainText
                    color: "#FFB8AFAA"
                    font.pixelSize: 11
                }
                MouseArea {
                    id: chipMouse
                    anchors.fill: parent
                    hoverEnabled: true
                }
                ToolTip.visible: chipMouse.containsMouse
                ToolTip.text: tooltip
            }
            Text {
                objectName: "title-unmatched"
                visible: row.title !== null && row.title.unmatched
                anchors.verticalCenter: parent.verticalCenter
                text: "Unmatched"
                textFormat: Text.PlainText
                color: "#FFFFB86B"
                font.pixelSize: 13
                font.weight: 600
            }
            AdminTextButton {
                objectName: row.card ? "edit-title-" + row.card.id : ""
                anchors.verticalCenter: parent.verticalCenter
                label: "Edit"
                onClicked: page._edit(row.card.id)
            }
            AdminTextButton {
                objectName: row.card ? "fix-match-" + row.card.id : ""
                anchors.verticalCenter: parent.verticalCenter
                label: "Fix match"
                onClicked: page._fixMatch(row.title)
            }
            KitIconButton {
                objectName: row.card ? "refresh-" + row.card.id : ""
                anchors.verticalCenter: parent.verticalCenter
                icon: "refresh"
                tooltip: "Refresh metadata"
                action: function() { LibraryActions.refreshTitle(page, row.card.id, row.card.name) }
            }
        }
    }

    Component {
        id: titlePicker
        TitlePickerDialog {}
    }
    Component {
        id: fixMatch
        FixMatchDialog {}
    }
}
