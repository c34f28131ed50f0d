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
    // The title's face as the reel drew it once for all its slots (a
    // TonightReelFace's texture), or null: then the poster draws a face
    // of its own.
    property Item face: null
    // How far the face reaches past the poster (TonightReelFace.pad).
    readonly property real pad: 12

    readonly property var title: item ? item.title : null
    opacity: dimmed ? 0.45 : 1
    Behavior on opacity { NumberAnimation { duration: 500 } }

    // The landed pick's light, under the poster: it changes with every
    // frame of the flourish, so it stays out of the still face below.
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
    // The shadow and the rounded art do not change while the poster
    // slides, nor when its slot takes another title that has a face:
    // each frame draws one texture.
    Loader {
        x: -poster.pad
        y: -poster.pad
        sourceComponent: poster.face ? sharedFace : ownFace
    }
    Component {
        id: sharedFace
        TonightReelFaceView {
            width: poster.width + 2 * poster.pad
            height: poster.height + 3 * poster.pad
            source: poster.face
        }
    }
    Component {
        id: ownFace
        TonightReelFace {
            item: poster.item
            posterWidth: poster.width
            posterHeight: poster.height
            layer.enabled: true
            layer.smooth: true
        }
    }
    Loader {
        x: 10
        y: 10
        active: poster.item !== null && poster.item.all
        sourceComponent: BothBadge {}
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
