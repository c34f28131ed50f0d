import QtQuick
import QtQuick.Controls
import Ombla

// The picture of one pack emoji, fitted to a square; its token (or "?")
// when the picture cannot be had.
Item {
    id: root
    property var item: undefined
    property real size: 24

    readonly property string token: item && item.token !== undefined ? item.token : ""
    readonly property string source: ChatRules.pictureOf(item)
    readonly property bool failed: source === "" || picture.status === Image.Error
                                   || (picture.status === Image.Ready && picture.implicitWidth <= 0)

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: item ? item.name : ""

    Image {
        id: picture
        objectName: "custom-emoji-picture"
        anchors.fill: parent
        source: root.source
        fillMode: Image.PreserveAspectFit
        sourceSize.width: Math.ceil(root.size * 2)
        sourceSize.height: Math.ceil(root.size * 2)
        asynchronous: true
        cache: true
        visible: !root.failed
    }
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
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: root.token !== "" ? root.token : (item ? item.name : "")
}
