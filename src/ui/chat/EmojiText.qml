import QtQuick
import Ombla

// A line of message text in which known pack emoji tokens become their
// pictures. Everything else is shown exactly as typed: one plain text,
// never markup, with the pictures over the gaps left for them.
LaidEmojiText {
    id: root
    property string text: ""

    EmojiCatalog { id: packs }
    layout: ChatRules.layout(text, packs.catalog, fontSize, maxWidth)

    HoverHandler {
        id: hover
        enabled: !root.plain
        onPointChanged: root.hintAt(hover.point.position.x, hover.point.position.y)
        onHoveredChanged: root.hintAt(hover.hovered ? hover.point.position.x : -1, hover.point.position.y)
    }
}
