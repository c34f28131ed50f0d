import QtQuick
import QtQuick.Controls
import Ombla

// One trip on the trips page: name and state, dates, up to six of the
// party and the pick count, then the invitation or the compact meter.
Rectangle {
    id: card
    objectName: "trip-" + (trip ? trip.id : 0)
    property var trip: null
    property var router: null
    property Item context: card
    width: 380
    height: column.implicitHeight + 36
    radius: 10
    color: "#FF1C1618"
    border.color: "#FF2A2426"

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (card.router) card.router.go("/trips/" + card.trip.id)
    }

    Column {
        id: column
        x: 18
        y: 18
        width: card.width - 36
        spacing: 12
        Row {
            width: parent.width
            spacing: 10
            KitIcon { name: "luggage"; size: 22; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
            Label {
                width: parent.width - 32 - chip.width - 10
                text: card.trip ? card.trip.name : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 19
                font.weight: 800
                anchors.verticalCenter: parent.verticalCenter
            }
            TripChip {
                id: chip
                label: card.trip ? TripViews.stateLabel(card.trip.state) : ""
                colour: card.trip ? TripViews.stateColour(card.trip.state, Theme.accent) : "white"
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Label {
            text: card.trip ? TripViews.tripDates(card.trip) : ""
            color: "#FFB8AFAA"
        }
        Item {
            width: parent.width
            height: 26
            Row {
                spacing: 4
                Repeater {
                    model: card.trip ? TripScreens.partyShown(card.trip) : []
                    delegate: UserAvatar {
                        required property var modelData
                        objectName: "trip-avatar"
                        size: 26
                        name: TripScreens.shownName(modelData)
                        avatar: modelData.avatar !== undefined ? modelData.avatar : ""
                    }
                }
            }
            Label {
                objectName: "trip-pick-count"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: card.trip ? TripScreens.pickCount(card.trip.items.length) : ""
                color: "#FFB8AFAA"
            }
        }
        TripInviteBar {
            visible: card.trip ? card.trip.me.status === "invited" : false
            width: parent.width
            trip: card.trip
            context: card.context
        }
        StorageMeter {
            objectName: "trip-card-meter"
            visible: card.trip ? card.trip.me.status !== "invited" && card.trip.meter.known : false
            width: parent.width
            trip: card.trip
            compact: true
        }
    }
}
