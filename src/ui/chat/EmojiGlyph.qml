import QtQuick
import Ombla

// One emoji of a reaction: the text itself, or the picture when the text
// is the token of a known pack emoji.
Item {
    id: root
    property string text: ""
    property real size: 24
    property color color: "white"

    EmojiCatalog { id: packs }
    readonly property var item: ChatRules.emojiFor(text, packs.catalog)

    implicitWidth: item !== undefined ? size : plain.implicitWidth
    implicitHeight: item !== undefined ? size * 1.15 : plain.implicitHeight

    Text {
        id: plain
        visible: root.item === undefined
        text: root.text
        textFormat: Text.PlainText
        color: root.color
        font.pixelSize: root.size
        lineHeight: 1.15
    }
    Loader {
        active: root.item !== undefined
        y: root.size * 0.075
        sourceComponent: CustomEmojiImage {
            objectName: "custom-emoji-" + root.item.id
            item: root.item
            size: root.size
        }
    }
}
