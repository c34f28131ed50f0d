import QtQuick
import Ombla

// The link between the two seats: dots that run while both have joined,
// and a heart in the middle, pink and pulsing then, faint otherwise.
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
        color: root.active ? "#FFFF5C8A" : "white"
        opacity: root.active ? 1 : 0.35
        scale: root.active ? 1 + 0.12 * Math.sin(Math.PI * root.phase) : 0.8
    }
}
