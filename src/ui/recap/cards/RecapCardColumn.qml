import QtQuick
import QtQuick.Layouts

// A card body's column: its RecapCardFree spaces share the height its
// other parts leave, in proportion to their parts.
ColumnLayout {
    spacing: 0
    readonly property var freeShare: {
        var fixed = 0, parts = 0
        for (var i = 0; i < children.length; ++i) {
            var c = children[i]
            if (!c.visible)
                continue
            if (c.freeParts !== undefined)
                parts += c.freeParts
            else
                fixed += c.implicitHeight
        }
        return { free: Math.max(0, height - fixed), parts: Math.max(1, parts) }
    }
}
