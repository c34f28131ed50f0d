import QtQuick
import Ombla

// One movie-database search result: its poster with the rating and a mark
// for what the library or the user's requests have of it, then the name,
// year, kind and the request's state.
HoverScale {
    id: card
    property var result: null
    property var match: null
    property var tap: null
    property real cardWidth: 180
    readonly property var mark: result ? RequestRules.posterMark(result, match) : ({})
    readonly property bool hasMark: mark.icon !== undefined && mark.icon !== ""

    width: cardWidth
    height: poster.height + texts.implicitHeight + 8
    zoom: 1.04
    action: function() { if (typeof card.tap === "function") card.tap(card.result) }

    Item {
        width: card.width
        height: card.height
        Item {
            id: poster
            width: parent.width
            height: width * 1.5
            ArtView {
                anchors.fill: parent
                path: card.result ? (card.result.posterUrl || "") : ""
                artWidth: Art.bucket(width)
                label: card.result ? card.result.name : ""
                showLabel: true
            }
            Rectangle {
                objectName: "tmdb-rating"
                visible: !!(card.result && card.result.rating > 0)
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 8
                width: ratingText.implicitWidth + 12
                height: 22
                radius: 11
                color: "#CC000000"
                Text {
                    id: ratingText
                    anchors.centerIn: parent
                    text: "★ " + (card.result && card.result.rating > 0 ? RequestRules.rating(card.result.rating) : "")
                    color: "#FFF5C518"
                    font.pixelSize: 12
                }
            }
            Rectangle {
                objectName: "tmdb-mark"
                visible: card.hasMark
                x: 8; y: 8
                width: 26; height: 26; radius: 13
                color: "#E60B0809"
                border.color: card.hasMark ? card.mark.color : "transparent"
                KitIcon {
                    anchors.centerIn: parent
                    name: card.hasMark ? card.mark.icon : ""
                    size: 16
                    color: card.hasMark ? card.mark.color : "white"
                }
            }
            ThinProgress {
                visible: card.mark.progress !== undefined
                width: parent.width
                height: 4
                anchors.bottom: parent.bottom
                value: card.mark.progress !== undefined ? card.mark.progress : 0
                fillColor: "#FFF5C518"
                trackColor: "#99000000"
            }
        }
        Column {
            id: texts
            anchors.top: poster.bottom
            anchors.topMargin: 8
            width: parent.width
            spacing: 2
            Text {
                width: parent.width
                text: card.result ? card.result.name : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                text: card.result ? ((card.result.year !== undefined ? card.result.year + " · " : "")
                                     + (card.result.isShow ? "TV show" : "Movie")) : ""
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 12
            }
            Text {
                objectName: "tmdb-mark-text"
                visible: text !== ""
                width: parent.width
                text: card.hasMark || card.mark.text ? card.mark.text : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: card.hasMark ? card.mark.color : "white"
                font.pixelSize: 12
                font.weight: Font.Bold
            }
        }
    }
}
