import QtQuick
import Ombla

// A title's logo artwork, or its name in heavy type. The logo takes no
// space until its first frame has arrived, and the name shows instead when
// the logo cannot load.
Item {
    id: root
    property var titleCard: null
    property real maxWidth: 300
    property real maxHeight: 120
    property real fontSize: 24
    property int logoWidth: 342

    readonly property string logoPath: titleCard && titleCard.logo !== undefined ? titleCard.logo : ""
    readonly property bool showsLogo: logoPath !== "" && !logo.failed
    readonly property bool logoReady: logo.status === Image.Ready && logo.implicitWidth > 0
    readonly property bool failedLogo: logo.failed

    width: showsLogo ? (logoReady ? logo.paintedWidth : 1) : Math.min(name.implicitWidth, maxWidth)
    height: showsLogo ? (logoReady ? logo.paintedHeight : 1) : name.height

    Image {
        id: logo
        readonly property bool failed: status === Image.Error
                                       || (status === Image.Ready && implicitWidth <= 0)
        visible: root.showsLogo && root.logoReady
        source: root.logoPath !== "" ? Art.source(root.logoPath, root.logoWidth) : ""
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignLeft
        verticalAlignment: Image.AlignBottom
        width: root.maxWidth
        height: root.maxHeight
        // The painted box sits at the bottom left of the bounds.
        y: root.logoReady ? -(height - paintedHeight) : 0
    }
    Text {
        id: name
        visible: !root.showsLogo
        width: root.maxWidth
        text: root.titleCard ? root.titleCard.name : ""
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: root.fontSize
        font.weight: 900
        font.letterSpacing: -0.5
        lineHeight: 1.02
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        style: Text.Raised
        styleColor: "#AA000000"
    }
}
