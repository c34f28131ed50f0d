import QtQuick
import QtQuick.Controls
import Ombla

// One library title corrected by hand: its details with the fields a
// refresh keeps, and the title's reactions. Every write reads the title
// again; the details card starts afresh only when the locked fields
// changed, so typed text survives any other reload.
Column {
    id: page
    objectName: "title-editor"
    spacing: 16
    property var titleId: 0
    property var goTo: null
    // The artwork card's kind, kept across reloads of the title.
    property string artKind: "poster"

    EntryWatch { id: detail; entry: "adminTitleDetailProvider"; arg: page.titleId }

    AdminTextButton {
        objectName: "editor-back"
        label: "Library"
        icon: "arrow_back"
        onClicked: if (typeof page.goTo === "function") page.goTo("/admin/library")
    }

    AdminAsync {
        width: page.width
        watch: detail
        content: Component {
            Column {
                id: editor
                spacing: 16
                readonly property var d: detail.value
                AdminPageHeader {
                    width: editor.width
                    title: LibraryViews.nameWithYear(editor.d.detail.name, editor.d.detail.year)
                    subtitle: LibraryViews.editorSubtitle(editor.d.folderPath, editor.d.folders)
                    SecondaryButton {
                        objectName: "editor-refresh"
                        label: "Refresh metadata"
                        icon: "refresh"
                        compact: true
                        action: function() { LibraryActions.refreshEditor(page, page.titleId) }
                    }
                }
                Loader {
                    id: detailsLoader
                    width: editor.width
                    // A new card, its fields read from the title, whenever
                    // the locked fields change.
                    property string locks: JSON.stringify(editor.d.lockedFields)
                    onLocksChanged: {
                        active = false
                        active = true
                    }
                    sourceComponent: DetailsCard {
                        detail: editor.d
                    }
                }
                TitleArtworkCard {
                    width: editor.width
                    detail: editor.d
                    kind: page.artKind
                    onKindChosen: function(kind) { page.artKind = kind }
                }
                TitleFilesCard {
                    width: editor.width
                    detail: editor.d
                }
                TitleReactionsCard {
                    width: editor.width
                    titleId: page.titleId
                }
            }
        }
    }

    component DetailsCard: AdminCard {
        id: card
        property var detail: undefined
        readonly property var t: detail ? detail.detail : undefined
        objectName: "details-card"
        title: "Details"

        function _save() {
            LibraryActions.saveDetails(page, card.detail, name.text, year.text, tagline.text, overview.text)
        }

        Column {
            spacing: 12
            Row {
                width: parent.width
                spacing: 12
                TextField {
                    id: name
                    objectName: "edit-name"
                    width: (parent.width - 12) * 0.8
                    placeholderText: "Name"
                    Component.onCompleted: text = card.t ? card.t.name : ""
                }
                TextField {
                    id: year
                    objectName: "edit-year"
                    width: (parent.width - 12) * 0.2
                    placeholderText: "Year"
                    Component.onCompleted: text = card.t && card.t.year !== undefined ? String(card.t.year) : ""
                }
            }
            TextField {
                id: tagline
                objectName: "edit-tagline"
                width: parent.width
                placeholderText: "Tagline"
                Component.onCompleted: text = card.t && card.t.tagline !== undefined ? card.t.tagline : ""
            }
            ScrollView {
                width: parent.width
                height: Math.min(overview.implicitHeight, 4 * 20 + 16)
                TextArea {
                    id: overview
                    objectName: "edit-overview"
                    placeholderText: "Overview"
                    wrapMode: TextEdit.Wrap
                    Component.onCompleted: text = card.t ? card.t.card.overview : ""
                }
            }
            Flow {
                width: parent.width
                spacing: 8
                AccentButton {
                    objectName: "edit-save"
                    label: "Save"
                    compact: true
                    action: function() { card._save() }
                }
                Text {
                    objectName: "locked-line"
                    visible: !!card.detail && card.detail.lockedFields.length > 0
                    height: 36
                    verticalAlignment: Text.AlignVCenter
                    text: "Locked (kept on refresh):"
                    textFormat: Text.PlainText
                    color: "#FF857B77"
                    font.pixelSize: 13
                }
                Repeater {
                    model: card.detail ? card.detail.lockedFields : []
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "locked-" + modelData
                        height: 32
                        width: chipRow.implicitWidth + 16
                        radius: 16
                        color: "#1AFFFFFF"
                        Row {
                            id: chipRow
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "lock"
                                size: 14
                                color: "#FFB8AFAA"
                            }
                            Text {
                                objectName: "locked-label"
                                anchors.verticalCenter: parent.verticalCenter
                                text: LibraryViews.lockedLabel(modelData)
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 13
                            }
                            KitIconButton {
                                objectName: "unlock-" + modelData
                                anchors.verticalCenter: parent.verticalCenter
                                icon: "lock_open"
                                tooltip: "Unlock"
                                size: 24
                                action: function() { LibraryActions.unlock(page, page.titleId, modelData) }
                            }
                        }
                    }
                }
            }
        }
    }
}
