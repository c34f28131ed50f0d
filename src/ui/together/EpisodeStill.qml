import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The episode's still under the title's logo, with rounded corners; it
// fades and grows into place when it appears.
Item {
    id: root
    property string path: ""
    property var seed: undefined
    property real appear: 0
    objectName: "lobby-episode-still"
    width: 300
    height: 169
    opacity: appear
    scale: 0.92 + 0.08 * appear

    NumberAnimation on appear { from: 0; to: 1; duration: 650; easing.type: Easing.OutCubic }

    ArtView {
        id: art
        anchors.fill: parent
        path: root.path
        artWidth: 500
        seed: root.seed
        visible: false
    }
    Rectangle {
        id: corners
        anchors.fill: parent
        radius: 14
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        source: art
        maskSource: corners
    }
}
