import QtQuick
import Ombla

// The score column (ring, "TMDB score", the count of ratings) beside the
// first six reviews in one to three columns.
Item {
    id: block
    objectName: "title-reviews"
    property var detail: null
    readonly property var rating: detail && detail.card.rating !== undefined ? detail.card.rating : undefined
    readonly property var reviews: detail ? detail.reviews.slice(0, 6) : []
    readonly property int columns: TitleRules.reviewColumns(width)
    readonly property real cardWidth: TitleRules.reviewCardWidth(width)

    implicitHeight: Math.max(score.implicitHeight, right.y + right.implicitHeight)

    Column {
        id: score
        width: 150
        spacing: 10
        RatingRing {
            visible: block.rating !== undefined
            score: block.rating !== undefined ? block.rating : 0
            size: 110
        }
        Column {
            Text { text: "TMDB score"; font.bold: true; color: "white" }
            Text {
                visible: block.detail !== null && block.detail.voteCount !== undefined
                text: visible ? TitleRules.voteCount(block.detail.voteCount) : ""
                font.pixelSize: 13
                color: "#FF9E9E9E"
            }
        }
    }
    Flow {
        id: right
        x: 180
        y: block.reviews.length > 0 ? 0 : 30
        width: block.width - 180 + 0.5
        spacing: 16
        Repeater {
            model: block.reviews
            ReviewCard {
                required property var modelData
                width: block.cardWidth
                review: modelData
            }
        }
        Text {
            visible: block.reviews.length === 0
            text: "No reviews yet."
            color: "#FF9E9E9E"
        }
    }
}
