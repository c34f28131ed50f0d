import QtQuick
import Ombla

// A person's round avatar with a status dot at its lower right corner;
// while the person is online the dot sends out a slow ripple.
Item {
    id: root
    property var user: null
    property bool online: false
    property real size: 30

    readonly property real dotSize: InviteViewRules.dotSize(size)
    readonly property string shownName: user && user.name ? user.name : "Someone"

    width: size
    height: size

    UserAvatar {
        size: root.size
        name: root.shownName
        avatar: root.user && root.user.avatar !== undefined ? root.user.avatar : ""
    }
    DotPainter {
        id: dot
        objectName: "presence-dot"
        width: root.dotSize
        height: root.dotSize
        // 1 px outside the avatar's box.
        x: root.size - width + 1
        y: root.size - height + 1
        online: root.online
    }
    NumberAnimation {
        id: ripple
        target: dot
        property: "pulse"
        from: 0
        to: 1
        duration: 1800
        loops: Animation.Infinite
    }
    function _sync() {
        ripple.stop()
        dot.pulse = 0
        if (online)
            ripple.start()
    }
    onOnlineChanged: _sync()
    Component.onCompleted: _sync()
}
