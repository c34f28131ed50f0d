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
        // The art and the bar cut the corners themselves: a clip around
        // them would cost each card's batches a stencil on every frame.
        clipContent: false
        focusScale: 1.08
        revealAt: 0.35
        label: card.name
        autofocus: card.autofocus
        onSelected: card.selected()
        onFocusedChanged2: function(on) {
            if (on && !card._name)
                card._name = nameText.createObject(card)
            card.focused = on
            card.focusChanged2(on)
        }
        ArtView {
            anchors.fill: parent
            radius: art.radius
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
            radius: art.radius
            progress: card.progress
        }
    }

    // The name, made the first time the card takes focus (a page of
    // posters would otherwise make a text per card that nobody sees), and
    // then laid out and drawn only while it shows. It fades with the focus
    // ring, over the same 160 ms.
    property Item _name: null
    Component {
        id: nameText
        Text {
            objectName: "tvPosterName"
            y: art.height + 14
            width: card.width
            height: 38
            visible: opacity > 0
            text: visible ? card.name : ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 28
            font.weight: Font.Bold
            elide: Text.ElideRight
            maximumLineCount: 1
            opacity: art.glow
        }
    }
}
