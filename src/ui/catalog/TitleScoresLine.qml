import QtQuick
import Ombla

// Under the title's meta line: the critic scores and, once revealed, the
// ratings of the people who rated it, in one row that wraps. No space at
// all with neither.
Column {
    id: line
    property var scores: undefined
    property var ratings: null
    readonly property bool chipsDue: ratings !== null && ratings.chips.length > 0
    readonly property bool shown: critics.hasScores || chipsDue
    objectName: "title-scores"
    visible: shown
    height: shown ? implicitHeight : 0
    Item { width: 1; height: 12 }
    Flow {
        width: line.width
        spacing: 22
        CriticBadges {
            id: critics
            visible: hasScores
            scores: line.scores
        }
        RevealedRatingChips {
            visible: line.chipsDue
            ratings: line.ratings
        }
    }
}
