import QtQuick
import Ombla

// A title's portrait poster on the TV pages. The name under it shows only
// while the card has focus, so a row of posters reads as pictures.
Item {
    id: card
    // A TitleCard gadget: its id, name and poster are used.
    property var title: null
    property real progress: 0
    property bool autofocus: false
    property bool focused: false
    readonly property alias focusable: art
    readonly property string name: title ? title.name : ""

    signal selected()
    signal focusChanged2(bool on)

    TvFocusable {
        id: art
        objectName: card.objectName !== "" ? card.objectName + "-focus" : ""
        width: parent.width
        height: parent.height - 14 - 38
        radius: 12
        focusScale: 1.08
        revealAt: 0.35
        label: card.name
        autofocus: card.autofocus
        onSelected: card.selected()
        onFocusedChanged2: function(on) {
            card.focused = on
            card.focusChanged2(on)
        }
        ArtView {
            anchors.fill: parent
            path: card.title && card.title.poster !== undefined ? card.title.poster : ""
            artWidth: 500
            label: card.name
            showLabel: true
            seed: card.title ? card.title.id : undefined
        }
        TvProgressBar {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            progress: card.progress
        }
    }

    // Laid out and drawn only while it shows: a page of posters would
    // otherwise lay out a name per card that nobody sees.
    Text {
        objectName: "tvPosterName"
        y: art.height + 14
        width: parent.width
        height: 38
        visible: opacity > 0
        text: visible ? card.name : ""
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 28
        font.weight: Font.Bold
        elide: Text.ElideRight
        maximumLineCount: 1
        opacity: card.focused ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
    }
}
