import QtQuick
import Ombla

// A titled horizontal row of equal items (posters, stills, profiles). Items
// are made lazily and kept within 1600 px of either visible edge; when item
// i gains focus the row scrolls so that the item before it stays in view.
// The delegate is the item itself, itemWidth by itemHeight: it is given
// `index` and calls `itemFocused(index)` from its TvFocusable's focus
// change. (A wrapper around each item would make every card of a page
// cost two items and a context more to build.)
Column {
    id: row
    property string title: ""
    property string subtitle: ""
    property int itemCount: 0
    property real itemWidth: 200
    property real itemHeight: 300
    property real gap: 28
    property Component delegate: null
    readonly property alias list: list

    visible: itemCount > 0
    height: visible ? implicitHeight : 0
    spacing: 18

    Item {
        x: 96
        width: row.width - 192
        height: heading.height
        visible: row.visible
        Text {
            id: heading
            text: row.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 36
            font.weight: Font.Bold
        }
        Text {
            anchors.left: heading.right
            anchors.leftMargin: 18
            anchors.right: parent.right
            anchors.baseline: heading.baseline
            visible: row.subtitle !== ""
            text: row.subtitle
            textFormat: Text.PlainText
            color: "#B8AFAA"
            font.pixelSize: 28
            lineHeight: 1.35
            elide: Text.ElideRight
        }
    }

    ListView {
        // Arrows belong to the TV's focus moves: the view's own key
        // navigation would take them first and move its current item instead.
        keyNavigationEnabled: false
        id: list
        objectName: "tvRowList"
        width: row.width
        height: row.itemHeight * 1.08 + 24
        orientation: ListView.Horizontal
        leftMargin: 96
        rightMargin: 96
        topMargin: 12
        bottomMargin: 12
        spacing: row.gap
        cacheBuffer: 1600
        // No current item: the view would give its current item the focus
        // whenever that item is made, taking it from the card that took it.
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        clip: false
        model: row.itemCount
        delegate: row.delegate
        NumberAnimation on contentX {
            id: glide
            running: false
            duration: 220
            easing.type: Easing.OutCubic
        }
    }

    // Where the row scrolls for item i: (i - 1) steps from its start, as far
    // as the row goes; none while the list has no width yet.
    function targetFor(i) {
        if (list.width <= 0)
            return NaN
        var most = Math.max(0, list.contentWidth + list.leftMargin + list.rightMargin - list.width)
        return -list.leftMargin + Math.min(Math.max(0, (i - 1) * (itemWidth + gap)), most)
    }

    function itemFocused(i) {
        var to = targetFor(i)
        if (isNaN(to))
            return
        glide.stop()
        glide.to = to
        glide.start()
    }
}
