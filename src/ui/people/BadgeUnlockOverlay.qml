import QtQuick
import Ombla

// Celebrates each newly unlocked badge in turn, over the whole window;
// nothing while the queue is empty or badges are off.
Item {
    id: overlay
    objectName: "badge-unlock-overlay"
    BadgeUnlockState { id: unlocks }
    visible: unlocks.currentId !== ""

    // One celebration per head of the queue: a new head makes a new view,
    // whose timeline starts from the beginning.
    Repeater {
        model: unlocks.currentId !== "" ? [unlocks.currentId] : []
        BadgeUnlock {
            required property string modelData
            objectName: "unlock-" + modelData
            width: overlay.width
            height: overlay.height
            badge: unlocks.current
            onDone: unlocks.pop()
        }
    }
}
