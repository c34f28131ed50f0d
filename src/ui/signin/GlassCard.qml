import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The frosted card that holds a sign-in screen's content. What lies behind
// it (`behind`, usually the backdrop) shows through blurred; the card rises
// into place when first shown.
Item {
    id: card
    default property alias content: holder.data
    property Item behind: null
    property real padding: 32
    property real radius: 24
    property bool animateEntrance: true

    width: 440
    implicitWidth: width
    implicitHeight: holder.childrenRect.height + 2 * padding
    height: implicitHeight

    // The entrance value v runs 0 to 1: opacity v, offset (1 - v) x 18.
    property real _v: animateEntrance ? 0 : 1
    opacity: _v
    transform: Translate { y: (1 - card._v) * 18 }
    NumberAnimation on _v {
        running: card.animateEntrance
        from: 0
        to: 1
        duration: 520
        easing.type: Easing.OutCubic
    }

    RectangularGlow {
        anchors.fill: panel
        glowRadius: 45
        spread: 0
        cornerRadius: card.radius + glowRadius
        color: Qt.rgba(1, 0.71, 0.24, 0.10)
    }
    RectangularGlow {
        anchors.fill: panel
        glowRadius: 20
        spread: 0
        cornerRadius: card.radius + glowRadius
        color: Qt.rgba(0, 0, 0, 0.60)
    }

    BackdropFrost {
        anchors.fill: panel
        behind: card.behind
        moved: card._v
        radius: card.radius
        blur: 64
    }

    Rectangle {
        id: panel
        anchors.fill: parent
        radius: card.radius
        color: "#C7161012"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    Item {
        id: holder
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        height: childrenRect.height
    }
}
