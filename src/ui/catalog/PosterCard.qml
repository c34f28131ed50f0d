import QtQuick
import QtQuick.Controls
import Ombla

// The 2:3 poster of the grids and search, optionally with its caption. A
// click pushes the title page.
Item {
    id: card
    property var titleCard: null
    property bool showCaption: true
    readonly property var router: CardRules.lookUp(card, "router")
    readonly property real posterHeight: width / 0.6667
    readonly property real progress: titleCard && titleCard.progress !== undefined ? titleCard.progress : 0

    function open() {
        if (card.router && card.titleCard)
            card.router.push("/title/" + card.titleCard.id)
    }

    implicitHeight: posterHeight + (showCaption ? 46 : 0)

    HoverScale {
        id: zoom
        width: card.width
        height: card.posterHeight
        zoom: 1.06
        action: card.open
        OfflineShade {
            width: card.width
            height: card.posterHeight
            titleId: card.titleCard ? card.titleCard.id : 0
            unavailable: card.titleCard ? card.titleCard.unavailableOnServer : false
            compact: false
            showDownloadedTag: true
            Rectangle {
                anchors.fill: parent
                radius: 4
                color: "transparent"
                clip: true
                ArtView {
                    anchors.fill: parent
                    path: card.titleCard && card.titleCard.poster !== undefined ? card.titleCard.poster : ""
                    artWidth: 342
                    label: card.titleCard ? card.titleCard.name : ""
                    showLabel: true
                    seed: card.titleCard ? card.titleCard.id : undefined
                }
                ThinProgress {
                    objectName: "posterProgress"
                    visible: card.progress > 0
                    x: 8
                    width: parent.width - 16
                    y: parent.height - 8 - height
                    implicitHeight: 3
                    value: card.progress
                    trackColor: "#4DFFFFFF"
                }
            }
        }
        ToolTip.visible: zoom.hovered
        ToolTip.delay: 900
        ToolTip.text: CardRules.tooltip(card.titleCard)
    }
    PosterCaption {
        visible: card.showCaption
        y: card.posterHeight
        width: card.width
        titleCard: card.titleCard
        action: card.open
    }
}
