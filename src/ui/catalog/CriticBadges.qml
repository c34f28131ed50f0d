import QtQuick
import Ombla

// A title's critic scores as small badges, in the order Rotten Tomatoes,
// IMDb, Metacritic; each only when its score is there.
Flow {
    id: badges
    property var scores: undefined
    property bool compact: false
    readonly property real size: compact ? 13 : 15
    readonly property bool hasScores: scores !== undefined && scores !== null
    spacing: compact ? 12 : 16
    visible: hasScores
    Item {
        visible: badges.hasScores && badges.scores.rottenTomatoes !== undefined
        width: visible ? tomato.width : 0
        height: tomato.height + 8
        TomatoBadge {
            id: tomato
            anchors.verticalCenter: parent.verticalCenter
            score: badges.hasScores && badges.scores.rottenTomatoes !== undefined ? badges.scores.rottenTomatoes : 0
            size: badges.size
        }
    }
    Item {
        visible: badges.hasScores && badges.scores.imdbRating !== undefined
        width: visible ? imdb.width : 0
        height: imdb.height + 8
        ImdbBadge {
            id: imdb
            anchors.verticalCenter: parent.verticalCenter
            rating: badges.hasScores && badges.scores.imdbRating !== undefined ? badges.scores.imdbRating : 0
            votes: badges.hasScores ? badges.scores.imdbVotes : undefined
            size: badges.size
        }
    }
    Item {
        visible: badges.hasScores && badges.scores.metacritic !== undefined
        width: visible ? meta.width : 0
        height: meta.height + 8
        MetacriticBadge {
            id: meta
            anchors.verticalCenter: parent.verticalCenter
            score: badges.hasScores && badges.scores.metacritic !== undefined ? badges.scores.metacritic : 0
            size: badges.size
        }
    }
}
