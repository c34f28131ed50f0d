import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// A title's poster that pops in from half size as its timeline passes
// `start`, overshoots a little and settles turned by `tilt` (radians). Its
// shadows and rounded picture are drawn once; the timeline only moves it.
Item {
    id: root
    property var timeline: null
    // A TitleCard.
    property var title: null
    property real start: 0
    property real tilt: 0
    property bool glow: false

    readonly property real t: timeline ? StoryMotion.t(timeline.value, start, 0.4) : 0
    implicitWidth: 160
    implicitHeight: width * 1.5
    height: implicitHeight

    Item {
        id: body
        anchors.fill: parent
        opacity: Math.max(0, Math.min(1, root.t))
        visible: opacity > 0
        scale: 0.5 + 0.5 * StoryMotion.t(root.t, 0, 1, "back")
        rotation: root.tilt * root.t * 180 / Math.PI

        Rectangle {
            id: shape
            anchors.fill: parent
            radius: 8
            color: "black"
            visible: false
        }
        DropShadow {
            anchors.fill: parent
            visible: root.glow
            source: shape
            cached: true
            radius: 50
            samples: 101
            spread: 0.08
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.55)
        }
        DropShadow {
            anchors.fill: parent
            source: shape
            cached: true
            verticalOffset: 12
            radius: 24
            samples: 49
            color: "#AA000000"
        }
        Item {
            id: picture
            anchors.fill: parent
            visible: false
            ArtView {
                anchors.fill: parent
                path: root.title && root.title.poster ? root.title.poster : ""
                artWidth: Art.bucket(Math.round(root.width * 1.5))
                label: root.title ? root.title.name : ""
                showLabel: true
                seed: root.title ? root.title.id : undefined
            }
        }
        OpacityMask {
            objectName: "pop-poster-art"
            anchors.fill: parent
            source: picture
            maskSource: shape
        }
    }
}
