import QtQuick

// A row that wraps onto more lines, each line centred: the slides' cards,
// posters and chips. Its pieces are its children (a Repeater's too).
Item {
    id: wrap
    property real spacing: 0
    property real lineSpacing: 0
    property real maxWidth: 1000

    implicitWidth: _size.width
    implicitHeight: _size.height
    width: implicitWidth
    height: implicitHeight
    property size _size: Qt.size(0, 0)

    function _pieces() {
        var out = []
        for (var i = 0; i < children.length; ++i) {
            var c = children[i]
            if (typeof c.itemAt === "function" || !c.visible)
                continue
            out.push(c)
        }
        return out
    }
    function relayout() {
        var pieces = _pieces()
        var lines = [], line = [], lineW = 0
        for (var i = 0; i < pieces.length; ++i) {
            var w = pieces[i].width
            if (line.length > 0 && lineW + spacing + w > maxWidth) {
                lines.push({ items: line, width: lineW })
                line = []
                lineW = 0
            }
            lineW += (line.length > 0 ? spacing : 0) + w
            line.push(pieces[i])
        }
        if (line.length > 0)
            lines.push({ items: line, width: lineW })
        var total = 0
        for (var l = 0; l < lines.length; ++l)
            total = Math.max(total, lines[l].width)
        var y = 0
        for (l = 0; l < lines.length; ++l) {
            var x = (total - lines[l].width) / 2, h = 0
            for (var k = 0; k < lines[l].items.length; ++k) {
                var p = lines[l].items[k]
                p.x = x
                p.y = y
                x += p.width + spacing
                h = Math.max(h, p.height)
            }
            y += h + (l + 1 < lines.length ? lineSpacing : 0)
        }
        _size = Qt.size(total, y)
    }
    // Pieces still report changes while the slide is torn down, when the
    // wrap's own functions are already gone.
    function later() {
        if (typeof relayout === "function")
            Qt.callLater(relayout)
    }
    // The pieces whose size the wrap already follows.
    property var _followed: []
    onChildrenChanged: {
        for (var i = 0; i < children.length; ++i) {
            var c = children[i]
            if (typeof c.itemAt === "function" || _followed.indexOf(c) >= 0)
                continue
            _followed.push(c)
            c.widthChanged.connect(later)
            c.heightChanged.connect(later)
            c.visibleChanged.connect(later)
        }
        later()
    }
    onMaxWidthChanged: later()
    onSpacingChanged: later()
    Component.onCompleted: relayout()
}
