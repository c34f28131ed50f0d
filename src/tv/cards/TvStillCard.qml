import QtQuick
import Ombla

// A landscape picture with a title and a subtitle line under it, both always
// shown: what to continue, an episode. A dimmed card is one not in the
// library yet.
Item {
    id: card
    property string image: ""
    property string title: ""
    property string subtitle: ""
    property real progress: 0
    property var seed: undefined
    property bool autofocus: false
    property bool dimmed: false
    readonly property alias focusable: art

    signal selected()
    signal focusChanged2(bool on)

    TvFocusable {
        id: art
        objectName: card.objectName !== "" ? card.objectName + "-focus" : ""
        width: parent.width
        height: parent.height - 14 - 2 * 38
        radius: 12
        // The art and the bar cut the corners themselves: a clip around
        // them would cost each card's batches a stencil on every frame.
        clipContent: false
        focusScale: 1.08
        revealAt: 0.35
        label: card.title
        autofocus: card.autofocus
        onSelected: card.selected()
        onFocusedChanged2: function(on) { card.focusChanged2(on) }
        ArtView {
            objectName: "tvStillArt"
            anchors.fill: parent
            radius: art.radius
            path: card.image
            artWidth: 780
            seed: card.seed
            opacity: card.dimmed ? 0.45 : 1
        }
        TvProgressBar {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            radius: art.radius
            progress: card.progress
        }
    }

    Column {
        y: art.height + 14
        width: parent.width
        Text {
            width: parent.width
            height: 38
            text: card.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 28
            font.weight: Font.Bold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            width: parent.width
            height: 38
            text: card.subtitle
            textFormat: Text.PlainText
            color: "#B8AFAA"
            font.pixelSize: 28
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
