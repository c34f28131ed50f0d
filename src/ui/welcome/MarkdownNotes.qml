import QtQuick
import Ombla

// Release notes in their small Markdown subset, as a column of blocks
// stretched to the width it is given.
Column {
    id: notes
    property string text: ""
    readonly property var blocks: NotesRules.markdownBlocks(text)

    Repeater {
        model: notes.blocks
        delegate: Item {
            id: block
            required property var modelData
            required property int index
            objectName: "notes-block-" + index
            width: notes.width
            height: modelData.spaceAbove + body.height

            // Bullet dot or number in a 22 px column; items only.
            Item {
                visible: block.modelData.kind === "item"
                x: block.modelData.indent
                y: block.modelData.spaceAbove
                width: 22
                height: body.height
                Rectangle {
                    visible: block.modelData.bullet
                    x: 4 - 2.5
                    y: 9 - 2.5
                    width: 5
                    height: 5
                    radius: 2.5
                    color: Theme.accent
                }
                Text {
                    visible: !block.modelData.bullet
                    text: block.modelData.marker
                    textFormat: Text.PlainText
                    color: "#FFE5E5E5"
                    font.pixelSize: 15
                    lineHeight: 1.5
                }
            }

            Text {
                id: body
                readonly property bool item: block.modelData.kind === "item"
                readonly property bool heading: block.modelData.kind === "heading"
                x: item ? block.modelData.indent + 22 : 0
                y: block.modelData.spaceAbove
                width: block.width - x
                text: block.modelData.html
                // The html is built from escaped runs; no link does anything.
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                color: heading ? "white" : "#FFE5E5E5"
                font.pixelSize: block.modelData.fontSize
                font.weight: heading ? 800 : Font.Normal
                lineHeight: 1.5
            }
        }
    }
}
