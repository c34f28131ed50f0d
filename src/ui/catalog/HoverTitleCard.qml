import QtQuick
import Ombla

// A landscape card that lifts its title popover after a 500 ms hover. A
// click runs the tap action, by default the title page.
HoverPopover {
    id: card
    objectName: titleCard ? "hover-card-" + titleCard.id : ""
    property var titleCard: null
    property var progress: undefined
    property var caption: undefined
    property string artPath: ""
    property Component badge: null
    property var mediaFileId: undefined
    property var tap: null

    height: width * 9 / 16
    scaleFactor: 1.5
    minWidth: 320
    delay: 500
    action: function() {
        if (typeof card.tap === "function") {
            card.tap()
            return
        }
        var r = CardRules.lookUp(card, "router")
        if (r && card.titleCard)
            r.push("/title/" + card.titleCard.id)
    }
    popover: Component {
        TitlePopover {
            titleCard: card.titleCard
            progress: card.progress
            caption: card.caption
            artPath: card.artPath
            mediaFileId: card.mediaFileId
        }
    }

    LandscapeTitleCard {
        width: card.width
        titleCard: card.titleCard
        progress: card.progress
        caption: card.caption
        artPath: card.artPath
        badge: card.badge
    }
}
