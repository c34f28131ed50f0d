import QtQuick
import QtQuick.Controls
import Ombla

// The picture of one pack emoji, fitted to a square; its token (or "?")
// when the picture cannot be had, and the token as its tooltip.
Item {
    id: root
    property var item: undefined
    property real size: 24

    readonly property string token: picture.token
    readonly property string source: picture.source
    readonly property bool failed: picture.failed

    implicitWidth: size
    implicitHeight: size

    EmojiPicture {
        id: picture
        objectName: "custom-emoji-picture"
        anchors.fill: parent
        item: root.item
        size: root.size
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: picture.hint
}
