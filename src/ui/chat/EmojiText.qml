import QtQuick
import Ombla

// A line of message text in which known pack emoji tokens become their
// pictures. Everything else is shown exactly as typed: pieces are plain
// text runs, never markup.
Item {
    id: root
    property string text: ""
    property real fontSize: 15
    property color color: "white"
    property real maxWidth: 10000
    property int horizontalAlignment: Text.AlignLeft

    EmojiCatalog { id: packs }
    readonly property var pieces: ChatRules.lines(text, packs.catalog, fontSize, maxWidth)
    readonly property bool plain: pieces.length === 1 && !pieces[0].picture
    // The pieces side by side. Summed over the flow's children (the
    // repeater among them, 0 wide): a piece the repeater has not made yet
    // is simply not there, where its itemAt(i) gives null, which the
    // compiled form of this binding did not survive.
    readonly property real naturalWidth: {
        var w = 0
        var pieces = flow.children
        for (var i = 0; i < pieces.length; ++i)
            w += pieces[i].implicitWidth
        return w
    }

    implicitWidth: plain ? Math.min(single.implicitWidth, maxWidth)
                         : Math.min(Math.ceil(naturalWidth), maxWidth)
    implicitHeight: plain ? single.implicitHeight : flow.implicitHeight
    width: implicitWidth

    Text {
        id: single
        objectName: "emoji-text-plain"
        visible: root.plain
        width: root.maxWidth < 10000 && implicitWidth > root.maxWidth ? root.maxWidth : undefined
        text: root.plain ? root.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: root.color
        font.pixelSize: root.fontSize
        horizontalAlignment: root.horizontalAlignment
    }
    Flow {
        id: flow
        visible: !root.plain
        width: root.width
        Repeater {
            id: runs
            model: root.plain ? [] : root.pieces
            // One made thing per piece: the run's text, or the picture.
            delegate: Loader {
                required property var modelData
                objectName: modelData.picture ? modelData.key : "emoji-text-run"
                sourceComponent: modelData.picture ? picturePiece : textPiece
            }
        }
    }
    Component {
        id: textPiece
        Text {
            height: Math.max(root.fontSize * 1.4, implicitHeight)
            verticalAlignment: Text.AlignVCenter
            // A trailing space would not count in the run's width.
            text: parent ? parent.modelData.text.replace(/ $/, "\u00a0") : ""
            textFormat: Text.PlainText
            color: root.color
            font.pixelSize: root.fontSize
        }
    }
    Component {
        id: picturePiece
        CustomEmojiImage {
            item: parent ? parent.modelData.item : undefined
            size: root.fontSize * 1.4
        }
    }
}
