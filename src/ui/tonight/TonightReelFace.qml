import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// What of a reel poster stays still while it slides: the title's art with
// rounded corners over its drop shadow, `pad` wide around the poster (and
// more below, where the shadow falls). The reel draws it once per title
// into a texture and shows that texture in every slot the title comes
// round to, so a slot taking another title draws nothing new.
Item {
    id: face
    // A WatchlistItem.
    property var item: null
    property real posterWidth: 0
    property real posterHeight: 0
    readonly property real pad: 12

    readonly property var title: item ? item.title : null
    width: posterWidth + 2 * pad
    height: posterHeight + 3 * pad

    RectangularGlow {
        x: face.pad
        y: face.pad + 12
        width: face.posterWidth
        height: face.posterHeight
        glowRadius: 12
        spread: 0
        cornerRadius: 8 + glowRadius
        color: "#AA000000"
    }
    Item {
        id: art
        x: face.pad
        y: face.pad
        width: face.posterWidth
        height: face.posterHeight
        layer.enabled: true
        layer.effect: OpacityMask { maskSource: corners }
        ArtView {
            anchors.fill: parent
            path: face.title && face.title.poster !== undefined ? face.title.poster : ""
            artWidth: 500
            label: face.title ? face.title.name : ""
            showLabel: true
            seed: face.title ? face.title.id : undefined
        }
    }
    Rectangle {
        id: corners
        x: face.pad
        y: face.pad
        width: face.posterWidth
        height: face.posterHeight
        radius: 8
        visible: false
    }
}
