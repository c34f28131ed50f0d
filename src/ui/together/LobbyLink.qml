import QtQuick
import Ombla

// The link between the two seats: dots that light one after another while
// both have joined, and a heart in the middle that beats then and sits
// small and faint otherwise.
Item {
    id: root
    property bool active: false
    property real phase: 0
    objectName: "lobby-link"
    width: 120
    height: 40

    NumberAnimation on phase {
        from: 0
        to: 1
        duration: 1400
        loops: Animation.Infinite
        running: root.visible
    }

    LobbyLinkPainter {
        objectName: "lobby-link-dots"
        anchors.fill: parent
        phase: root.phase
        active: root.active
    }
    KitIcon {
        objectName: "lobby-link-heart"
        anchors.centerIn: parent
        name: "favorite"
        size: 22
        color: root.active ? "#FFFF4F9A" : "#3DFFFFFF"
        // 1 at the ends of each beat, 1.12 in its middle.
        scale: root.active ? 1 + 0.12 * (1 - Math.abs(2 * root.phase - 1)) : 0.8
        Behavior on scale {
            enabled: !root.active
            NumberAnimation { duration: 200 }
        }
    }
}
