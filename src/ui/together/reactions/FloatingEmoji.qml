import QtQuick
import Ombla

// One reaction's flight: it rises from the bottom right with a sway that
// narrows as it climbs, tilts, pops in and fades out; its path comes from
// the reaction's seed, so a rebuilt view flies the same way.
Item {
    id: root
    property var controller: null
    property double seed: 0
    property double key: 0
    property string emoji: ""
    property bool hasUser: false
    property string name: ""
    property string avatar: ""
    property string caption: ""
    property int lifetime: 3400
    property real layerHeight: 800
    property real t: 0
    signal done()

    readonly property var frame: ReactionViews.floatFrame(seed, t, layerHeight)
    objectName: "float-" + key
    width: bubble.implicitWidth
    height: bubble.implicitHeight
    x: parent ? parent.width - frame.right - width : 0
    y: parent ? parent.height - frame.bottom - height : 0
    opacity: frame.opacity
    rotation: frame.tilt
    scale: frame.scale
    transformOrigin: Item.Center

    ReactionEmojiBubble {
        id: bubble
        emoji: root.emoji
        hasUser: root.hasUser
        name: root.name
        avatar: root.avatar
        caption: root.caption
    }

    NumberAnimation on t {
        from: 0
        to: 1
        duration: root.lifetime
        running: true
        onFinished: root.done()
    }
}
