import QtQuick
import QtQuick.Controls
import Ombla

// The sound or emoji packs: the hint with "New pack", the app's own pack,
// then the server's custom packs of the kind as last read.
Column {
    id: tab
    property string kind: "sounds"
    // The page, which holds the dialogs.
    property var dialogs: null
    readonly property bool sounds: kind === "sounds"
    spacing: 16

    EntryWatch { id: packs; entry: "adminPacksProvider" }

    function _new() {
        dialogs.askText(sounds ? "New sound pack" : "New emoji pack", "Name", "", "", function(name) {
            if (name !== undefined && tab.visible)
                PacksActions.createPack(tab, tab.kind, name)
        })
    }

    Item {
        width: tab.width
        height: Math.max(hint.implicitHeight, newPack.implicitHeight)
        Text {
            id: hint
            objectName: "packs-hint"
            anchors.left: parent.left
            anchors.right: newPack.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: tab.sounds ? "Short clips (up to 4 s) for the Watch Together soundboard. MP3, OGG or WAV; loudness is evened out."
                             : "Pictures people use as :shortcode: in chat and reactions. PNG, WebP or GIF (animated is fine), up to 256 KB."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        AccentButton {
            id: newPack
            objectName: "new-pack-" + tab.kind
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            label: "New pack"
            icon: "add"
            compact: true
            action: function() { tab._new() }
        }
    }

    CustomPackCard {
        width: tab.width
        pack: PacksViews.builtInPack(tab.kind)
        builtIn: true
        dialogs: tab.dialogs
    }

    AdminAsync {
        width: tab.width
        watch: packs
        content: Component {
            Column {
                id: list
                readonly property var custom: PacksViews.customPacks(packs.value, tab.kind)
                spacing: 16
                AdminCard {
                    visible: list.custom.length === 0
                    width: list.width
                    Text {
                        objectName: "no-custom-packs"
                        text: tab.sounds ? "No custom sounds yet. Make a pack and drop in a few clips."
                                         : "No custom emoji yet. Make a pack and add some pictures."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "#FF857B77"
                        font.pixelSize: 15
                    }
                }
                Repeater {
                    model: list.custom
                    delegate: CustomPackCard {
                        required property var modelData
                        width: list.width
                        pack: modelData
                        dialogs: tab.dialogs
                    }
                }
            }
        }
    }
}
