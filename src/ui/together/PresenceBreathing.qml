import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// A soft glow of the look's accent that breathes around its child: in and
// out over 1.6 s each way.
Item {
    id: root
    default property alias content: holder.data
    property real breath: 0

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    width: implicitWidth
    height: implicitHeight

    RectangularGlow {
        objectName: "breathing-glow"
        // The spread grows the glow's disc beyond the child.
        readonly property real spreadPx: 1 + 3 * root.breath
        x: -spreadPx
        y: -spreadPx
        width: root.width + 2 * spreadPx
        height: root.height + 2 * spreadPx
        cornerRadius: width / 2
        glowRadius: 10 + 14 * root.breath
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.25 + 0.35 * root.breath)
    }
    Item {
        id: holder
    }
    SequentialAnimation on breath {
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1600 }
        NumberAnimation { from: 1; to: 0; duration: 1600 }
    }
}
