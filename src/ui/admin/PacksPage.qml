import QtQuick
import QtQuick.Controls
import Ombla

// Sounds, emoji, the reaction tray and avatar packs for everyone on the
// server. One tab body at a time: leaving a tab drops what it held, its
// unsaved tray edits included.
Column {
    id: page
    objectName: "packs-page"
    // The tab opened first: "avatars", else sounds.
    property string kind: "sounds"
    readonly property var kinds: ["sounds", "emoji", "reactions", "avatars"]
    readonly property var labels: ["Sounds", "Emoji", "Reactions", "Avatars"]
    readonly property string shownKind: kinds[tabs.currentIndex]
    spacing: 16

    AdminPageHeader {
        width: page.width
        title: "Packs"
        subtitle: "Sounds, emoji, the reaction tray and avatars for everyone on this server."
    }

    TabBar {
        id: tabs
        objectName: "packs-tabs"
        width: page.width
        currentIndex: Math.max(0, page.kinds.indexOf(page.kind))
        background: Item {}
        Repeater {
            model: page.kinds
            delegate: TabButton {
                required property int index
                required property string modelData
                objectName: "packs-tab-" + modelData
                text: page.labels[index]
                width: implicitWidth + 16
            }
        }
    }

    Loader {
        id: body
        width: page.width
        sourceComponent: page.shownKind === "reactions" ? reactionsTab
                         : page.shownKind === "avatars" ? avatarsTab : customTab
    }

    Component {
        id: customTab
        CustomPacksTab {
            kind: page.shownKind
            dialogs: page
        }
    }
    Component {
        id: reactionsTab
        ReactionsTab { dialogs: page }
    }
    Component {
        id: avatarsTab
        AvatarsTab { dialogs: page }
    }

    // The page's dialogs, shared by its tabs and cards.
    function askText(title, label, initial, check, done) {
        textDialog.createObject(page, { title: title, label: label, initial: initial, check: check || "" }).ask(done)
    }
    function confirmDelete(title, message, done) {
        confirm.ask("Delete", message, title, true, done)
    }
    ConfirmAction { id: confirm }
    Component {
        id: textDialog
        PackTextDialog {}
    }
}
