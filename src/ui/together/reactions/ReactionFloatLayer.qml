import QtQuick
import Ombla

// Floating reactions over the whole video. It takes no pointer input, so
// the controls below keep working; bubbles are keyed by the model's rows,
// so a new one never restarts the others.
Item {
    id: root
    property var controller: null
    property int lifetime: 3400

    Repeater {
        model: root.controller
        delegate: FloatingEmoji {
            required property var model
            controller: root.controller
            seed: model.seed
            key: model.key
            emoji: model.emoji
            hasUser: model.hasUser
            name: model.name
            avatar: model.avatar !== undefined && model.avatar !== null ? model.avatar : ""
            caption: model.caption
            lifetime: root.lifetime
            layerHeight: root.height > 0 ? root.height : 800
            onDone: if (root.controller) root.controller.remove(key)
        }
    }
}
