import QtQuick
import Ombla

// The rounded bubble of a chat message: 18 px corners, the tail corner
// 5 px when pointed; the user's own messages warm, the others' dark, both
// over a soft shadow. Made of rounded rectangles, which a list draws and
// scrolls about as cheaply as plain boxes: path items made a thread of
// bubbles several times slower to open and to scroll.
Item {
    id: root
    property bool mine: false
    property bool tailRight: false
    property bool pointed: false
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width + 28
    implicitHeight: holder.childrenRect.height + 19

    readonly property color _fill: mine ? "#F2C2452B" : "#EB1D1618"
    readonly property color _line: mine ? "transparent" : "#1FFFFFFF"
    readonly property int _lineWidth: mine ? 0 : 1
    readonly property color _shadow: "#59000000"

    // A pointed tail: three pieces side by side, never laid over each
    // other (the fills are see-through): the top and the bottom half away
    // from the tail cut from the rectangles of 18 px corners, the tail's
    // bottom half from those of 5 px. Each piece holds its part of the
    // shadow too; the piece's lower edge reaches the shadow's.
    component Piece: Item {
        id: piece
        property real radius: 18
        clip: true
        Rectangle {
            x: -piece.x
            y: 3 - piece.y
            width: root.width
            height: root.height
            radius: piece.radius
            color: root._shadow
        }
        Rectangle {
            x: -piece.x
            y: -piece.y
            width: root.width
            height: root.height
            radius: piece.radius
            color: root._fill
            gradient: root.mine ? warmGradient : null
            border.color: root._line
            border.width: root._lineWidth
        }
    }

    // Unpointed (most bubbles of a thread): the shadow below and the fill.
    Rectangle {
        visible: !root.pointed
        y: 3
        width: root.width
        height: root.height
        radius: 18
        color: root._shadow
    }
    Rectangle {
        objectName: "bubble-shape"
        visible: !root.pointed
        width: root.width
        height: root.height
        radius: 18
        color: root._fill
        gradient: root.mine ? warmGradient : null
        border.color: root._line
        border.width: root._lineWidth
    }
    // Where the pieces meet, in whole pixels: clips at a half pixel leave
    // a hairline between them.
    readonly property real _cutX: Math.round(width / 2)
    readonly property real _cutY: Math.max(0, Math.round(height - 18))
    Loader {
        active: root.pointed
        sourceComponent: Item {
            objectName: "bubble-shape"
            Piece { width: Math.ceil(root.width); height: root._cutY }
            Piece {
                x: root.tailRight ? 0 : root._cutX
                y: root._cutY
                width: root.tailRight ? root._cutX : Math.ceil(root.width) - root._cutX
                height: Math.ceil(root.height) + 3 - root._cutY
            }
            Piece {
                x: root.tailRight ? root._cutX : 0
                y: root._cutY
                width: root.tailRight ? Math.ceil(root.width) - root._cutX : root._cutX
                height: Math.ceil(root.height) + 3 - root._cutY
                radius: 5
            }
        }
    }

    // Along the bubble's middle line, the colours of the diagonal from the
    // top left to the bottom right there: a rectangle's gradient runs
    // across or down only.
    Gradient {
        id: warmGradient
        orientation: Gradient.Horizontal
        // How far along the diagonal the middle line's ends lie.
        readonly property real edge: root.width > 0
            ? root.height * root.height / (2 * (root.width * root.width + root.height * root.height)) : 0
        function mix(t) {
            return Qt.rgba((0xC2 + (0xB8 - 0xC2) * t) / 255, (0x45 + (0x28 - 0x45) * t) / 255,
                           (0x2B + (0x5F - 0x2B) * t) / 255, 0xF2 / 255)
        }
        GradientStop { position: 0; color: warmGradient.mix(warmGradient.edge) }
        GradientStop { position: 1; color: warmGradient.mix(1 - warmGradient.edge) }
    }
    Item {
        id: holder
        x: 14
        y: 9
        width: root.width - 28
        height: root.height - 19
    }
}
