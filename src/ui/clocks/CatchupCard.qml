import QtQuick
import Ombla

// One series in which someone of the group is ahead: where each person
// stands, watching the next shared episode together (or planning it when
// nobody else is online) and hiding the card for a week.
Column {
    id: card
    property var item: null
    property real cardWidth: 300
    readonly property var look: item ? CatchupRules.card(item) : ({})
    signal together(var item, bool startNow)

    objectName: item ? "catchup-" + item.title.id : ""
    width: cardWidth
    spacing: 8
    clip: true

    LandscapeTitleCard {
        width: card.cardWidth
        titleCard: card.item ? card.item.title : null
        artPath: card.look.still !== undefined ? card.look.still : ""
    }
    Text {
        width: card.cardWidth
        text: card.look.line !== undefined ? card.look.line : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "#FFB8AFAA"
        font.pixelSize: 13
    }
    Flow {
        width: card.cardWidth
        spacing: 8
        CatchupSmallButton {
            objectName: card.item ? "catchup-together-" + card.item.title.id : ""
            visible: card.look.togetherLabel !== undefined
            primary: true
            label: visible ? card.look.togetherLabel : ""
            onClicked: card.together(card.item, CatchupRules.someoneElseOnline())
        }
        CatchupSmallButton {
            objectName: card.item ? "catchup-hide-" + card.item.title.id : ""
            label: card.look.hideLabel !== undefined ? card.look.hideLabel : ""
            onClicked: CatchupRules.hide(card.item)
        }
    }
}
