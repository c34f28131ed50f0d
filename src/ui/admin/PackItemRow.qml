import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ombla

// One item of a pack card. Rows of the app's own packs only play.
Item {
    id: row
    property var item: null
    property bool isSound: false
    property bool builtIn: false
    property bool isFirst: false
    property bool isLast: false
    signal play()
    signal edit(string field)
    signal moveUp()
    signal moveDown()
    signal remove()
    readonly property string itemId: item ? item.id : ""
    objectName: "pack-item-" + itemId
    implicitHeight: 44

    RowLayout {
        anchors.fill: parent
        spacing: 8
        KitIconButton {
            objectName: "play-" + row.itemId
            visible: row.isSound
            icon: "play_arrow"
            tooltip: "Play"
            action: function() { row.play() }
        }
        Item {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Text {
                objectName: "icon-" + row.itemId
                visible: row.isSound
                anchors.centerIn: parent
                text: row.item && row.item.emojiIcon !== undefined ? row.item.emojiIcon : "🔊"
                textFormat: Text.PlainText
                font.pixelSize: 24
                MouseArea {
                    anchors.fill: parent
                    enabled: !row.builtIn
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: row.edit("emoji_icon")
                }
            }
            Loader {
                active: !row.isSound
                anchors.centerIn: parent
                sourceComponent: CustomEmojiImage {
                    item: row.item
                    size: 32
                }
            }
        }
        Text {
            objectName: "rename-item-" + row.itemId
            Layout.fillWidth: true
            text: row.item ? row.item.name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 15
            font.weight: 700
            MouseArea {
                anchors.fill: parent
                enabled: !row.builtIn
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: row.edit("name")
            }
        }
        Text {
            objectName: "shortcode-" + row.itemId
            visible: !row.isSound
            text: row.item && row.item.token !== undefined ? row.item.token : "add a :shortcode:"
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.family: "monospace"
            font.pixelSize: 13
            MouseArea {
                anchors.fill: parent
                enabled: !row.builtIn
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: row.edit("shortcode")
            }
        }
        Text {
            objectName: "length-" + row.itemId
            visible: row.isSound && text !== ""
            text: row.isSound ? PacksViews.clipLength(row.item) : ""
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
        Text {
            objectName: "off-by-default-" + row.itemId
            visible: row.item !== null && !row.item.on
            text: "off by default"
            textFormat: Text.PlainText
            color: "#FF857B77"
            font.pixelSize: 12
        }
        KitIconButton {
            objectName: "up-" + row.itemId
            visible: !row.builtIn
            enabled: !row.isFirst
            opacity: enabled ? 1 : 0.35
            icon: "arrow_upward"
            tooltip: "Move up"
            action: function() { if (!row.isFirst) row.moveUp() }
        }
        KitIconButton {
            objectName: "down-" + row.itemId
            visible: !row.builtIn
            enabled: !row.isLast
            opacity: enabled ? 1 : 0.35
            icon: "arrow_downward"
            tooltip: "Move down"
            action: function() { if (!row.isLast) row.moveDown() }
        }
        KitIconButton {
            objectName: "delete-item-" + row.itemId
            visible: !row.builtIn
            icon: "close"
            tooltip: "Delete"
            action: function() { row.remove() }
        }
    }
}
