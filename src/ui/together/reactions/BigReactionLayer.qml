import QtQuick
import Ombla

// The big reaction on screen now, over the whole video; nothing while none
// shows. Each show is a fresh view (keyed by the controller's count of
// shows), so its run starts from the beginning.
Item {
    id: root
    property var controller: null

    Component.onCompleted: if (controller) controller.reducedMotion = ReactionViews.reduceMotion()
    onControllerChanged: if (controller) controller.reducedMotion = ReactionViews.reduceMotion()

    Repeater {
        model: root.controller && root.controller.showing ? [root.controller.seq] : []
        delegate: BigReactionView {
            required property var modelData
            objectName: "big-reaction-" + modelData
            width: root.width
            height: root.height
            kind: root.controller.kind
            emoji: root.controller.emoji
            name: root.controller.senderName
            avatar: root.controller.senderAvatar
            calm: root.controller.reducedMotion
        }
    }
}
