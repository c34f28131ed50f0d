import QtQuick
import Ombla

// A revealed rating: who, their stars counting up from 0 over 900 ms, and
// their note.
RatingCardFace {
    id: card
    // A TitleRating.
    property var rating
    property real shown: 0
    objectName: rating !== undefined ? "revealed-" + rating.user.id : ""
    glow: true
    Component.onCompleted: countUp.start()
    NumberAnimation {
        id: countUp
        target: card
        property: "shown"
        from: 0
        to: card.rating !== undefined ? card.rating.stars : 0
        duration: 900
        easing.type: Easing.OutCubic
    }
    Column {
        width: parent.width
        spacing: 8
        visible: card.rating !== undefined
        Row {
            spacing: 10
            UserAvatar {
                name: card.rating !== undefined ? card.rating.user.name : ""
                avatar: card.rating !== undefined && card.rating.user.avatar !== undefined ? card.rating.user.avatar : ""
                size: 30
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: card.rating !== undefined ? card.rating.user.name : ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                font.weight: 700
            }
        }
        Row {
            spacing: 10
            StarRow { value: Math.floor(2 * card.shown) / 2; size: 28 }
            Text {
                objectName: "revealed-number"
                anchors.verticalCenter: parent.verticalCenter
                text: RatingLook.stars(card.shown)
                color: "white"
                font.pixelSize: 24
                font.weight: 800
            }
        }
        Text {
            width: parent.width
            visible: card.rating !== undefined && card.rating.note !== undefined
            text: visible ? "“" + card.rating.note + "”" : ""
            textFormat: Text.PlainText
            font.italic: true
            color: "#FFE5E5E5"
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
