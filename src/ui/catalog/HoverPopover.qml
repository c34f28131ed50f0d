import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// Keeps a card clickable and, once the pointer has rested on it for the
// delay, lifts a larger popover over it in the screen's overlay. The
// popover stays while the pointer is on the card or on it, and goes 120 ms
// after the pointer left both.
Item {
    id: hover
    default property alias content: cardHolder.data
    property Component popover: null
    property real scaleFactor: 1.5
    property real minWidth: 320
    property int delay: 500
    property var action: null

    readonly property bool showing: layerItem !== null && surface.parent === layerItem && surface.visible
    property bool overCard: false
    property bool overPopover: false
    readonly property Item layerItem: {
        var l = CardRules.lookUp(hover, "popoverLayer")
        return l ? l : null
    }
    readonly property var box: surface.box

    function scheduleHide() {
        hideTimer.restart()
    }
    function show() {
        if (!hover.layerItem)
            return
        surface.place()
        surface.visible = true
        enter.restart()
    }
    function hide() {
        surface.visible = false
    }

    Item {
        id: cardHolder
        anchors.fill: parent
    }
    MouseArea {
        id: cardArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (typeof hover.action === "function") hover.action()
        onContainsMouseChanged: {
            if (containsMouse) {
                hover.overCard = true
                hideTimer.stop()
                showTimer.restart()
            } else {
                hover.overCard = false
                showTimer.stop()
                hover.scheduleHide()
            }
        }
    }
    SchedulerTimer {
        id: showTimer
        interval: hover.delay
        onTriggered: if (hover.overCard) hover.show()
    }
    SchedulerTimer {
        id: hideTimer
        interval: 120
        onTriggered: if (!hover.overCard && !hover.overPopover && surface.visible) hover.hide()
    }

    // The raised surface's shadow, under it in the overlay.
    RectangularGlow {
        parent: hover.layerItem
        visible: surface.visible
        x: surface.x
        y: surface.y + 6
        width: surface.width
        height: surface.height
        z: 49
        glowRadius: 18
        spread: 0.1
        cornerRadius: surface.radius + glowRadius
        color: "#B3000000"
        opacity: surface.opacity
        scale: surface.scale
        transformOrigin: Item.Top
    }

    // The popover surface lives in the overlay while the card lives.
    Rectangle {
        id: surface
        objectName: "hoverPopover"
        property var box: ({x: 0, y: 0, width: 0})
        property real t: 1
        parent: hover.layerItem
        visible: false
        x: box.x
        y: box.y
        width: box.width
        height: popoverLoader.item ? popoverLoader.item.implicitHeight : width * 9 / 16
        z: 50
        radius: 6
        color: "#FF161012"
        clip: true
        opacity: t
        scale: 0.72 + 0.28 * t
        transformOrigin: Item.Top
        border.width: 1
        border.color: "#14FFFFFF"

        function place() {
            if (!hover.layerItem || hover.width <= 0)
                return
            var p = hover.mapToItem(hover.layerItem, 0, 0)
            surface.box = CardRules.popover(p.x, p.y, hover.width, hover.height,
                                            hover.layerItem.width, hover.layerItem.height,
                                            hover.scaleFactor, hover.minWidth)
        }

        Loader {
            id: popoverLoader
            width: surface.width
            active: surface.visible && hover.popover !== null
            sourceComponent: hover.popover
            onLoaded: if ("anchorItem" in item) item.anchorItem = hover
        }
        // Watches the pointer without taking it from the popover's buttons.
        HoverHandler {
            onHoveredChanged: {
                if (hovered) {
                    hover.overPopover = true
                    hideTimer.stop()
                } else {
                    hover.overPopover = false
                    hover.scheduleHide()
                }
            }
        }
        NumberAnimation {
            id: enter
            target: surface
            property: "t"
            from: 0
            to: 1
            duration: 220
            easing.type: Easing.OutCubic
        }
    }
}
