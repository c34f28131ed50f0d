import QtQuick
import Ombla

// The built-in avatars, which always stay, and the server's avatar packs.
Column {
    id: tab
    property var dialogs: null
    spacing: 16

    AdminCard {
        objectName: "custom-pack-std:avatars"
        width: tab.width
        title: "Presets · 12"
        trailing: Component { BuiltInChip {} }
        Flow {
            spacing: 10
            Repeater {
                model: PacksViews.presets()
                delegate: UserAvatar {
                    required property var modelData
                    objectName: "preset-" + modelData.id
                    size: 48
                    name: modelData.label
                    avatar: "preset:" + modelData.id
                }
            }
        }
    }

    AvatarPacksPage {
        width: tab.width
        dialogs: tab.dialogs
    }
}
