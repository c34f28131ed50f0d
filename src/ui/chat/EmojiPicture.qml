import QtQuick
import Ombla

// The picture of one pack emoji, fitted to a square of `size`; its token
// (or "?") when the picture cannot be had. It has no tooltip of its own:
// CustomEmojiImage adds one, and a message's text shows one for all its
// pictures, so a thread does not make a hover handler per picture.
Image {
    id: root
    property var item: undefined
    property real size: 24

    readonly property string token: item && item.token !== undefined ? item.token : ""
    // What the tooltip says: the token, or the item's name without one.
    readonly property string hint: token !== "" ? token : (item ? item.name : "")
    readonly property bool failed: source == "" || status === Image.Error
                                   || (status === Image.Ready && paintedWidth <= 0)

    width: size
    height: size
    source: ChatRules.pictureOf(item)
    fillMode: Image.PreserveAspectFit
    sourceSize.width: Math.ceil(size * 2)
    sourceSize.height: Math.ceil(size * 2)
    asynchronous: true
    cache: true
    Accessible.role: Accessible.Graphic
    Accessible.name: item ? item.name : ""

    Loader {
        anchors.fill: parent
        active: root.failed
        sourceComponent: Text {
            objectName: "custom-emoji-fallback"
            text: root.token !== "" ? root.token : "?"
            textFormat: Text.PlainText
            color: "white"
            fontSizeMode: Text.Fit
            minimumPixelSize: 6
            font.pixelSize: root.size
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
