import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The letter strip beside the grid: "#" and "A" to "Z", the letters with
// titles enabled, the current one marked, the ones near the pointer
// swollen. Clicking, dragging or typing picks a letter; the rules are the
// state object's, this view forwards pointer and key events to it.
FocusScope {
    id: railView
    // The letters that have titles and the current letter (or undefined).
    property var letters: []
    property var current: undefined
    // A letter was picked: never a disabled one.
    signal pick(string letter)

    readonly property alias railModel: railState
    readonly property real slotHeight: railState.slotHeight

    implicitWidth: 30
    activeFocusOnTab: true
    Accessible.role: Accessible.List
    Accessible.name: "Letters"

    AlphabetRailState {
        id: railState
        letters: railView.letters
        current: railView.current
        available: railView.height
        onPicked: function(letter) { railView.pick(letter) }
    }

    Item {
        id: strip
        objectName: "rail-strip"
        width: 30
        height: 27 * railState.slotHeight
        anchors.centerIn: parent

        Rectangle {
            anchors.fill: parent
            radius: 15
            color: "#0FFFFFFF"
            opacity: railState.glow !== undefined ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 220 } }
        }

        RectangularGlow {
            anchors.fill: marker
            visible: marker.visible
            glowRadius: 5
            spread: 0.2
            cornerRadius: 10 + glowRadius
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5)
        }
        Rectangle {
            id: marker
            objectName: "rail-marker"
            visible: railState.currentSlot >= 0
            x: 5
            y: Math.max(0, railState.currentSlot) * railState.slotHeight + (railState.slotHeight - 20) / 2
            width: 20
            height: 20
            radius: 10
            color: Theme.accent
            Behavior on y { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }
        }

        Repeater {
            model: 27
            delegate: Item {
                id: slotItem
                required property int index
                readonly property string letter: railState.letterAt(index)
                readonly property bool enabledSlot: railState.letters && railState.enabledAt(index)
                readonly property bool isCurrent: railState.currentSlot === index
                readonly property real magnify: railState.glow !== undefined ? railState.magnifyAt(index) : 0
                objectName: "rail-slot-" + letter
                y: index * railState.slotHeight
                width: 30
                height: railState.slotHeight
                Accessible.role: Accessible.ListItem
                Accessible.name: letter
                Accessible.selected: isCurrent
                Accessible.ignored: !enabledSlot

                Text {
                    id: glyph
                    anchors.centerIn: parent
                    text: slotItem.letter
                    font.pixelSize: 11
                    lineHeight: 1
                    font.weight: slotItem.isCurrent || slotItem.magnify > 0.6 ? 800 : 600
                    color: slotItem.isCurrent ? "white"
                         : slotItem.enabledSlot ? Qt.tint("#857B77", Qt.rgba(1, 1, 1, slotItem.magnify))
                         : "#2EFFFFFF"
                    scale: 1 + 0.9 * slotItem.magnify
                    transform: Translate {
                        x: -0.55 * slotItem.magnify * glyph.width
                        Behavior on x { NumberAnimation { duration: 110; easing.type: Easing.OutQuad } }
                    }
                    Behavior on scale { NumberAnimation { duration: 110; easing.type: Easing.OutQuad } }
                }
            }
        }

        MouseArea {
            id: pointer
            anchors.fill: parent
            hoverEnabled: true
            preventStealing: true
            cursorShape: railState.onLetter || railState.dragging ? Qt.PointingHandCursor : Qt.ArrowCursor
            property real pressY: 0
            onPressed: function(mouse) {
                railView.forceActiveFocus()
                pressY = mouse.y
            }
            onPositionChanged: function(mouse) {
                if (!pressed) {
                    railState.hover(mouse.y)
                } else if (railState.dragging) {
                    railState.dragTo(mouse.y)
                } else if (Math.abs(mouse.y - pressY) >= Qt.styleHints.startDragDistance) {
                    railState.startDrag(pressY)
                    railState.dragTo(mouse.y)
                }
            }
            onReleased: function(mouse) {
                if (railState.dragging)
                    railState.endDrag()
                else
                    railState.click(mouse.y)
            }
            onCanceled: railState.endDrag()
            onExited: railState.leave()
        }
    }

    Keys.onPressed: function(event) {
        event.accepted = railState.key(event.key, event.text)
    }
}
