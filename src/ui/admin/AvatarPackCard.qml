import QtQuick
import QtQuick.Controls
import Ombla

// One avatar pack with its pictures, each with its own "Remove".
AdminCard {
    id: card
    property var pack: null
    // The avatar packs page, which holds the dialogs.
    property var host: null
    readonly property var avatars: pack ? pack.avatars : []
    objectName: pack ? "pack-" + pack.id : ""
    title: pack ? PacksViews.cardTitle(pack.name, avatars.length) : ""

    function _rename() {
        host.askName(pack.name, function(name) {
            if (name !== undefined && host.visible)
                PacksActions.renameAvatarPack(card, card.pack, name)
        })
    }
    function _delete() {
        host.dialogs.confirmDelete(PacksViews.deleteTitle(pack.name), PacksViews.deleteAvatarMessage(avatars.length),
                                   function(yes) {
                                       if (yes && host.visible)
                                           PacksActions.deleteAvatarPack(card, card.pack.id)
                                   })
    }

    trailing: Component {
        Row {
            spacing: 2
            KitIconButton {
                objectName: "rename-pack-" + card.pack.id
                icon: "edit"
                tooltip: "Rename"
                action: function() { card._rename() }
            }
            KitIconButton {
                objectName: "delete-pack-" + card.pack.id
                icon: "delete"
                tooltip: "Delete pack"
                action: function() { card._delete() }
            }
        }
    }

    Item {
        implicitHeight: card.avatars.length > 0 ? tiles.implicitHeight : empty.implicitHeight
        Text {
            id: empty
            objectName: "empty-avatar-pack"
            visible: card.avatars.length === 0
            text: "This pack is empty."
            textFormat: Text.PlainText
            color: "#FF857B77"
            font.pixelSize: 14
        }
        Flow {
            id: tiles
            visible: card.avatars.length > 0
            width: parent.width
            // Room for the remove buttons standing out over the top.
            topPadding: 6
            spacing: 10
            Repeater {
                model: card.avatars
                delegate: Item {
                    required property var modelData
                    objectName: "avatar-" + modelData.id
                    width: 64
                    height: 64
                    UserAvatar {
                        anchors.fill: parent
                        size: 64
                        picture: modelData.url
                    }
                    Rectangle {
                        x: parent.width - width + 6
                        y: -6
                        width: 22
                        height: 22
                        radius: 11
                        color: "#E6000000"
                        KitIconButton {
                            objectName: "delete-avatar-" + modelData.id
                            anchors.centerIn: parent
                            size: 22
                            icon: "close"
                            tooltip: "Remove"
                            action: function() { PacksActions.deleteAvatar(card, card.pack.id, modelData.id) }
                        }
                    }
                }
            }
        }
    }
}
