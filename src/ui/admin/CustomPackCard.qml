import QtQuick
import QtQuick.Controls
import Ombla

// One sound or emoji pack with its items. Every change is written at once
// and the packs are read again after it; the card keeps no copy.
AdminCard {
    id: card
    property var pack: null
    property bool builtIn: false
    property var dialogs: null
    // The running upload's share sent, 0 to 1; undefined when none runs.
    property var progress: undefined
    readonly property bool sounds: pack !== null && pack.kind === "sounds"
    readonly property var items: pack ? pack.items : []
    readonly property bool uploading: progress !== undefined
    objectName: pack ? "custom-pack-" + pack.id : ""
    title: pack ? PacksViews.cardTitle(pack.name, items.length) : ""
    trailing: builtIn ? chip : controls

    function _rename() {
        dialogs.askText("Rename pack", "Name", pack.name, "", function(name) {
            if (name !== undefined && card.visible)
                PacksActions.renamePack(card, card.pack, name)
        })
    }
    function _delete() {
        dialogs.confirmDelete(PacksViews.deleteTitle(pack.name), PacksViews.deleteMessage(items.length), function(yes) {
            if (yes && card.visible)
                PacksActions.deletePack(card, card.pack.id)
        })
    }
    function _edit(item, field) {
        var d = PacksViews.itemDialog(item, field)
        dialogs.askText(d.title, d.label, d.initial, d.check, function(answer) {
            if (answer !== undefined && card.visible)
                PacksActions.editItem(card, card.pack.id, item, field, answer)
        })
    }
    function _upload() {
        var picking = sounds ? AdminFilePicker.pickSounds() : AdminFilePicker.pickImages()
        picking.then(function(paths) {
            if (paths.length > 0 && card && card.visible && !card.uploading)
                PacksActions.uploadItems(card, card.pack.id, paths)
        })
    }

    Component {
        id: chip
        BuiltInChip {}
    }
    Component {
        id: controls
        Row {
            spacing: 2
            AdminTextButton {
                objectName: "add-items-" + card.pack.id
                anchors.verticalCenter: parent.verticalCenter
                label: card.sounds ? "Add sounds" : "Add emoji"
                icon: "upload"
                enabled_: !card.uploading
                onClicked: if (!card.uploading) card._upload()
            }
            KitIconButton {
                objectName: "rename-custom-pack-" + card.pack.id
                icon: "edit"
                tooltip: "Rename"
                action: function() { card._rename() }
            }
            KitIconButton {
                objectName: "delete-custom-pack-" + card.pack.id
                icon: "delete"
                tooltip: "Delete pack"
                action: function() { card._delete() }
            }
        }
    }

    Column {
        spacing: 4
        ThinProgress {
            objectName: "upload-progress"
            visible: card.uploading
            width: parent.width
            value: card.uploading ? card.progress : 0
        }
        Text {
            objectName: "empty-pack"
            visible: card.items.length === 0
            text: card.sounds ? "Empty. Add a few clips." : "Empty. Add some pictures."
            textFormat: Text.PlainText
            color: "#FF857B77"
            font.pixelSize: 14
        }
        Repeater {
            model: card.items
            delegate: PackItemRow {
                required property var modelData
                required property int index
                width: parent.width
                item: modelData
                isSound: card.sounds
                builtIn: card.builtIn
                isFirst: index === 0
                isLast: index === card.items.length - 1
                onPlay: PacksActions.play(modelData)
                onEdit: function(field) { card._edit(modelData, field) }
                onMoveUp: PacksActions.moveItem(card, card.pack, index, -1)
                onMoveDown: PacksActions.moveItem(card, card.pack, index, 1)
                onRemove: PacksActions.deleteItem(card, card.pack.id, modelData.id)
            }
        }
    }
}
