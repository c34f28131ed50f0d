import QtQuick
import QtQuick.Controls
import Ombla

// A message as ChatRules.layout laid it out: one plain text and, over the
// gaps left in it, the pictures of its known pack emoji. A plain layout
// (no known token) is the text as typed, wrapped by the text item.
Item {
    id: root
    // An EmojiTextLayout.
    property var layout: undefined
    property real fontSize: 15
    property color color: "white"
    property real maxWidth: 10000

    readonly property bool plain: !layout || layout.plain

    // Wrapped, a text takes the whole width; on one line, its own. Read
    // from the one layout the text makes at its set width: a width that
    // follows the text's implicit one lays it out twice.
    implicitWidth: !plain ? layout.width
                          : layout.text.indexOf("\n") >= 0 ? Math.min(label.implicitWidth, maxWidth)
                          : label.lineCount > 1 ? maxWidth : Math.ceil(label.contentWidth)
    implicitHeight: plain ? label.contentHeight : layout.height
    width: implicitWidth

    Text {
        id: label
        objectName: root.plain ? "emoji-text-plain" : "emoji-text-run"
        // Laid out: the width the layout wrapped at, so the lines break
        // where it broke them.
        width: root.plain ? root.maxWidth : root.layout.wrapWidth
        text: root.layout ? root.layout.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: root.color
        font.pixelSize: root.fontSize
        lineHeightMode: root.plain ? Text.ProportionalHeight : Text.FixedHeight
        lineHeight: root.plain ? 1 : root.layout.lineHeight
    }
    Repeater {
        id: pictures
        model: root.plain ? [] : root.layout.pictures
        delegate: EmojiPicture {
            required property var modelData
            objectName: modelData.key
            x: modelData.x
            y: modelData.y
            item: modelData.item
            size: root.layout.pictureSize
        }
    }
    // The tooltip of the picture at a point (the token), or none: text
    // with pictures has one hover handler for all of them, its own or its
    // list's.
    property string _hinted: ""
    function hintAt(x, y) {
        var under = plain ? null : childAt(x, y)
        var hint = under && under.hint !== undefined ? under.hint : ""
        if (hint === _hinted)
            return
        _hinted = hint
        if (hint !== "")
            ToolTip.show(hint)
        else
            ToolTip.hide()
    }
}
