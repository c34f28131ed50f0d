import QtQuick
import Ombla

// The short-code suggestions above a field: one row per emoji, the
// highlighted one lighter and hinting "Tab". Rows never take the focus.
Rectangle {
    id: root
    property var items: []
    property int selected: 0
    signal picked(int index)

    objectName: "emoji-suggestions"
    // Implicit: the popup that holds the list sizes it to these, so a set
    // size would be overridden by the popup's own (empty) one.
    implicitWidth: Math.max(220, Math.min(300, list.implicitWidth + 8))
    implicitHeight: list.implicitHeight + 8
    radius: 10
    color: "#FF1D1618"
    border.color: "#1FFFFFFF"

    Column {
        id: list
        x: 4
        y: 4
        width: root.width - 8
        Repeater {
            model: root.items
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                readonly property bool highlighted: index === root.selected
                objectName: "emoji-suggestion-" + modelData.code
                width: list.width
                implicitWidth: 24 + 8 + code.implicitWidth + 40
                height: 32
                radius: 6
                color: highlighted ? "#26FFFFFF" : "transparent"
                Item {
                    id: glyph
                    x: 8
                    width: 24
                    height: parent.height
                    Text {
                        anchors.centerIn: parent
                        visible: row.modelData.item === undefined
                        text: row.modelData.emoji
                        textFormat: Text.PlainText
                        font.pixelSize: 19
                    }
                    Loader {
                        anchors.centerIn: parent
                        active: row.modelData.item !== undefined
                        sourceComponent: CustomEmojiImage { item: row.modelData.item; size: 24 }
                    }
                }
                Text {
                    id: code
                    anchors.left: glyph.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.rightMargin: row.highlighted ? hint.implicitWidth + 14 : 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: ":" + row.modelData.code + ":"
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 14
                }
                Text {
                    id: hint
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.highlighted
                    text: "Tab"
                    textFormat: Text.PlainText
                    color: "#FF8A8A8A"
                    font.pixelSize: 11
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.picked(row.index)
                }
            }
        }
    }
}
