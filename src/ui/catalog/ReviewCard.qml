import QtQuick
import Ombla

// One review: the author with the date and rating, then the text, folded to
// ten lines when it is long, with "Read more" and "Show less".
Rectangle {
    id: card
    property var review: null
    property bool expanded: false
    readonly property bool collapsible: review ? TitleRules.reviewCollapsible(review.content) : false

    implicitHeight: column.implicitHeight + 32
    radius: 8
    color: "#FF1A1A1A"
    border.color: "#22FFFFFF"
    border.width: 1

    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
        Item {
            width: parent.width
            height: Math.max(32, who.implicitHeight)
            Rectangle {
                id: avatar
                width: 32
                height: 32
                radius: 16
                anchors.verticalCenter: parent.verticalCenter
                color: "#FF3A3A3A"
                Text {
                    anchors.centerIn: parent
                    text: card.review && card.review.author.length > 0
                          ? card.review.author.charAt(0).toUpperCase() : "?"
                    color: "white"
                    font.bold: true
                }
            }
            Column {
                id: who
                x: avatar.width + 10
                width: parent.width - x - (pill.visible ? pill.width + 10 : 0)
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    text: card.review ? card.review.author : ""
                    textFormat: Text.PlainText
                    font.bold: true
                    elide: Text.ElideRight
                    color: "white"
                }
                Text {
                    visible: text !== ""
                    text: card.review ? TitleRules.reviewDate(card.review.createdAt) : ""
                    font.pixelSize: 12
                    color: "#FF9E9E9E"
                }
            }
            Rectangle {
                id: pill
                visible: card.review !== null && card.review.rating !== undefined
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: stars.implicitWidth + 16
                height: 24
                radius: 12
                color: "#FF2A2A2A"
                Row {
                    id: stars
                    anchors.centerIn: parent
                    spacing: 4
                    KitIcon { name: "star"; size: 14; color: "#FFF5C518"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: pill.visible ? String(Math.round(card.review.rating)) : ""
                        font.pixelSize: 12
                        font.bold: true
                        color: "white"
                    }
                }
            }
        }
        Item {
            width: parent.width
            height: body.height
            clip: true
            Behavior on height { NumberAnimation { duration: 200 } }
            Text {
                id: body
                objectName: "review-text"
                width: parent.width
                text: card.review ? card.review.content : ""
                textFormat: Text.PlainText
                font.pixelSize: 14
                lineHeight: 1.5
                color: "white"
                wrapMode: Text.WordWrap
                maximumLineCount: card.expanded ? 100000 : 10
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "review-more"
            visible: card.collapsible
            text: card.expanded ? "Show less" : "Read more"
            font.pixelSize: 14
            font.bold: true
            color: Theme.slot(7)
            TapHandler { onTapped: card.expanded = !card.expanded }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}
