import QtQuick
import Ombla

// A titled row of equal cards that fills the width with a whole number of
// them, scrolls sideways and pages with arrows in its margins. Cards are
// built as they scroll into view, each given its width.
Item {
    id: row
    property string title: ""
    property string subtitle: ""
    property int count: 0
    property Component delegate: null
    property real aspectRatio: 16 / 9
    property real extraHeight: 0
    property var cardsPerRowRule: null

    readonly property var geometry: CardRules.row(width, aspectRatio, extraHeight,
        typeof cardsPerRowRule === "function" ? cardsPerRowRule(width) : undefined)
    readonly property bool hovered: hoverArea.hovered
    // Updated only when a flag flips, not on every scroll step.
    property bool atStart: true
    property bool atEnd: false
    property int flagChanges: 0
    readonly property alias strip: list

    implicitHeight: header.height + 10 + geometry.stripHeight

    function _track() {
        var o = list.contentX - list.originX + list.leftMargin
        var m = row._maxExtent()
        var s = CardRules.atStart(o)
        var e = CardRules.atEnd(o, m)
        if (s !== atStart || e !== atEnd) {
            atStart = s
            atEnd = e
            ++flagChanges
        }
    }
    // How far the strip scrolls, from its start (margins included).
    function _maxExtent() {
        return Math.max(0, list.contentWidth + list.leftMargin + list.rightMargin - list.width)
    }
    function page(forward) {
        var m = row._maxExtent()
        var o = list.contentX - list.originX + list.leftMargin
        pager.to = list.originX - list.leftMargin + CardRules.pageTarget(o, geometry.pageStep, m, forward)
        pager.restart()
    }

    HoverHandler { id: hoverArea }

    Column {
        id: header
        x: row.geometry.gutter
        width: row.width - 2 * row.geometry.gutter
        spacing: 4
        Row {
            spacing: 12
            SectionTitle {
                title: row.title
                fontSize: row.geometry.titleSize
            }
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right"
                size: row.geometry.titleSize
                color: "#FF54B9C5"
                opacity: row.hovered ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }
        }
        Text {
            visible: row.subtitle !== ""
            width: parent.width
            text: row.subtitle
            textFormat: Text.PlainText
            color: "#FF9A9396"
            font.pixelSize: 14
            font.italic: true
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    ListView {
        id: list
        objectName: "rowStrip"
        y: header.height + 10
        width: row.width
        height: row.geometry.stripHeight
        orientation: ListView.Horizontal
        spacing: 8
        leftMargin: row.geometry.gutter
        rightMargin: row.geometry.gutter
        model: row.count
        clip: false
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 0
        delegate: Item {
            id: cell
            required property int index
            width: row.geometry.cardWidth
            height: row.geometry.stripHeight
            Loader {
                width: cell.width
                sourceComponent: row.delegate
                property int cardIndex: cell.index
                property real cardWidth: cell.width
            }
        }
        onContentXChanged: row._track()
        onContentWidthChanged: row._track()
        onWidthChanged: row._track()
        Component.onCompleted: Qt.callLater(row._track)
    }
    NumberAnimation {
        id: pager
        target: list
        property: "contentX"
        duration: 650
        easing.type: Easing.InOutCubic
    }
    RowArrow {
        objectName: "rowArrowLeft"
        visible: !row.atStart
        leftSide: true
        shown: row.hovered
        y: list.y
        width: row.geometry.gutter
        height: list.height
        action: function() { row.page(false) }
    }
    RowArrow {
        objectName: "rowArrowRight"
        visible: !row.atEnd
        leftSide: false
        shown: row.hovered
        x: row.width - width
        y: list.y
        width: row.geometry.gutter
        height: list.height
        action: function() { row.page(true) }
    }
}
