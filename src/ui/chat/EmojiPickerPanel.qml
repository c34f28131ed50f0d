import QtQuick
import QtQuick.Controls
import Ombla

// The emoji panel above the composer: tabs (recent ones, the five built-in
// categories, the pack emoji), a grid of the chosen tab and a footer that
// names the emoji under the pointer. Picking hands the text to picked()
// and keeps the panel open.
Rectangle {
    id: root
    signal picked(string text)
    property int _tab: 0
    property var _hover: undefined

    objectName: "emoji-picker"
    width: 336
    height: 280
    radius: 14
    color: "#FF1D1618"
    border.color: "#1FFFFFFF"

    EmojiCatalog { id: packs }
    EntryWatch { id: recent; entry: "recentEmojiProvider" }
    readonly property var recentList: recent.hasValue ? recent.value : []
    readonly property var tabs: ChatRules.tabs(recentList, packs.catalog)
    readonly property int tab: ChatRules.clampTab(_tab, tabs.length)
    readonly property var cells: ChatRules.cells(tab, recentList, packs.catalog)
    readonly property string footer: _hover !== undefined ? _hover
                                     : (tabs.length > 0 ? tabs[tab].name + " · type : for shortcodes" : "")

    function pick(text) {
        if (recent.holder)
            recent.holder.used(text)
        picked(text)
    }

    Row {
        id: tabRow
        x: 4
        y: 4
        width: root.width - 8
        height: 34
        Repeater {
            model: root.tabs
            delegate: Rectangle {
                required property var modelData
                required property int index
                objectName: "emoji-tab-" + index
                width: tabRow.width / root.tabs.length
                height: tabRow.height
                radius: 8
                color: index === root.tab ? "#1FFFFFFF" : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: modelData.icon
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                    opacity: index === root.tab ? 1 : 0.6
                }
                HoverHandler { id: tabHover }
                ToolTip.visible: tabHover.hovered
                ToolTip.text: modelData.name
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root._tab = index
                }
            }
        }
    }
    Rectangle {
        id: line
        anchors.top: tabRow.bottom
        anchors.topMargin: 4
        width: parent.width
        height: 1
        color: "#1FFFFFFF"
    }
    GridView {
        id: grid
        objectName: "emoji-grid"
        anchors.top: line.bottom
        anchors.bottom: foot.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 8
        clip: true
        cellWidth: Math.floor(width / 8)
        cellHeight: cellWidth
        model: root.cells
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: cell
            required property var modelData
            objectName: modelData.key
            width: grid.cellWidth
            height: grid.cellHeight
            Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                radius: 6
                color: cellMouse.containsMouse ? "#1FFFFFFF" : "transparent"
                Behavior on color { ColorAnimation { duration: 120 } }
            }
            Item {
                anchors.centerIn: parent
                width: childrenRect.width
                height: childrenRect.height
                scale: cellMouse.containsMouse ? 1.18 : 1
                Behavior on scale { NumberAnimation { duration: 120 } }
                Text {
                    visible: cell.modelData.item === undefined
                    text: cell.modelData.glyph
                    textFormat: Text.PlainText
                    font.pixelSize: 22
                }
                Loader {
                    active: cell.modelData.item !== undefined
                    sourceComponent: CustomEmojiImage { item: cell.modelData.item; size: 26 }
                }
            }
            MouseArea {
                id: cellMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onContainsMouseChanged: {
                    if (containsMouse)
                        root._hover = cell.modelData.label !== "" ? cell.modelData.label : undefined
                    else
                        root._hover = undefined
                }
                onClicked: root.pick(cell.modelData.text)
            }
        }
    }
    Text {
        id: foot
        objectName: "emoji-footer"
        anchors.bottom: parent.bottom
        x: 10
        width: parent.width - 20
        height: 28
        verticalAlignment: Text.AlignVCenter
        text: root.footer
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "#FF8A8A8A"
        font.pixelSize: 12
    }
}
