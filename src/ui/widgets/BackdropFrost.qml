import QtQuick
import Qt5Compat.GraphicalEffects

// What lies behind a panel (`behind`, an item that is not an ancestor of
// the panel), blurred and cut to the panel's rounded shape. Only the part
// under the panel is captured, and nothing is drawn without a `behind`.
Item {
    id: frost
    property Item behind: null
    property real radius: 0
    property real blur: 32
    // The mapping to `behind` is not watched; a panel that moves gives here
    // what moves it (its y, an entrance value), so the capture follows.
    property real moved: 0

    visible: behind !== null
    layer.enabled: visible
    layer.effect: OpacityMask {
        maskSource: Rectangle {
            width: frost.width
            height: frost.height
            radius: frost.radius
        }
    }
    ShaderEffectSource {
        id: seen
        anchors.fill: parent
        visible: false
        live: true
        sourceItem: frost.behind
        sourceRect: {
            frost.moved // read, so a move maps again
            return frost.behind ? frost.behind.mapFromItem(frost, 0, 0, frost.width, frost.height)
                                : Qt.rect(0, 0, 0, 0)
        }
    }
    FastBlur {
        anchors.fill: parent
        source: seen
        radius: frost.blur
    }
}
