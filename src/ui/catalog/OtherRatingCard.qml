import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// Another person's rating: "hasn't rated it yet", else a locked card that
// turns over to their stars once the ratings are revealed.
Item {
    id: card
    // An OtherRating.
    property var other
    property bool revealed: false
    readonly property var rating: other && other.rating !== undefined ? other.rating : undefined

    width: 300
    height: 168

    RatingCardFace {
        anchors.fill: parent
        visible: !card.other.rated
        Row {
            anchors.centerIn: parent
            spacing: 12
            UserAvatar {
                name: card.other.user.name
                avatar: card.other.user.avatar !== undefined ? card.other.user.avatar : ""
                size: 40
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: 200
                text: card.other.user.name + " hasn't rated it yet"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 15
            }
        }
    }
    FlipCard {
        anchors.fill: parent
        visible: card.other.rated
        flipped: card.revealed && card.rating !== undefined
        front: Component {
            RatingCardFace {
                objectName: "locked-" + card.other.user.id
                Column {
                    anchors.centerIn: parent
                    spacing: 12
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 10
                        UserAvatar {
                            name: card.other.user.name
                            avatar: card.other.user.avatar !== undefined ? card.other.user.avatar : ""
                            size: 34
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        // Always three and a half stars, blurred: they mean nothing.
                        Item {
                            width: fake.width
                            height: fake.height
                            anchors.verticalCenter: parent.verticalCenter
                            StarRow { id: fake; value: 3.5; size: 24; visible: false }
                            GaussianBlur {
                                anchors.fill: fake
                                source: fake
                                deviation: 4
                                radius: 12
                                samples: 25
                            }
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 260
                        horizontalAlignment: Text.AlignHCenter
                        text: card.other.user.name + " rated it · rate to reveal 🔒"
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "white"
                        font.pixelSize: 14
                        font.weight: 700
                    }
                }
            }
        }
        back: Component {
            RevealedRating { rating: card.rating }
        }
    }
}
