import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// One poster on tonight's reel: the title's art with rounded corners and a
// drop shadow, the everyone-wants badge, and the landed pick's glow. Where
// it stands on the reel is its parent's business; `glow` (0..1) lights it,
// `dimmed` lets the pick stand out.
Item {
    id: poster
    // A WatchlistItem.
    property var item: null
    property real glow: 0
    property bool dimmed: false

    readonly property var title: item ? item.title : null
    opacity: dimmed ? 0.45 : 1
    Behavior on opacity { NumberAnimation { duration: 500 } }

    // The landed pick's light, under the poster: it changes with every
    // frame of the flourish, so it stays out of the still texture below.
    RectangularGlow {
        visible: poster.glow > 0
        anchors.fill: parent
        glowRadius: Math.max(1, 30 * poster.glow)
        spread: Math.min(0.5, 6 * poster.glow / Math.max(1, glowRadius))
        cornerRadius: 8 + glowRadius
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.75 * poster.glow)
    }
    RectangularGlow {
        visible: poster.glow > 0
        anchors.fill: parent
        glowRadius: Math.max(1, 12 * poster.glow)
        spread: Math.min(0.5, 1 / Math.max(1, glowRadius))
        cornerRadius: 8 + glowRadius
        color: Qt.rgba(1, 0xB3 / 255, 0xC1 / 255, 0.5 * poster.glow)
    }
    // The shadow, the rounded art and the badge do not change while the
    // poster slides: drawn once into one texture, each frame draws that
    // alone. The texture reaches past the poster for the shadow.
    Item {
        id: still
        readonly property real pad: 12
        x: -pad
        y: -pad
        width: poster.width + 2 * pad
        height: poster.height + 3 * pad
        layer.enabled: true
        layer.smooth: true

        RectangularGlow {
            x: still.pad
            y: still.pad + 12
            width: poster.width
            height: poster.height
            glowRadius: 12
            spread: 0
            cornerRadius: 8 + glowRadius
            color: "#AA000000"
        }
        Item {
            id: art
            x: still.pad
            y: still.pad
            width: poster.width
            height: poster.height
            layer.enabled: true
            layer.effect: OpacityMask { maskSource: corners }
            ArtView {
                anchors.fill: parent
                path: poster.title && poster.title.poster !== undefined ? poster.title.poster : ""
                artWidth: 500
                label: poster.title ? poster.title.name : ""
                showLabel: true
                seed: poster.title ? poster.title.id : undefined
            }
        }
        Rectangle {
            id: corners
            x: still.pad
            y: still.pad
            width: poster.width
            height: poster.height
            radius: 8
            visible: false
        }
        Loader {
            x: still.pad + 10
            y: still.pad + 10
            active: poster.item !== null && poster.item.all
            sourceComponent: BothBadge {}
        }
    }

    // Its white edge.
    Rectangle {
        anchors.fill: parent
        visible: poster.glow > 0
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: Qt.rgba(1, 1, 1, 0.85 * poster.glow)
    }
}
