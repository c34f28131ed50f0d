import QtQuick
import QtQuick.Controls
import Ombla

// The card of a trip that came back: what was watched on the box and, for
// an editor while the trip is home, keeping or clearing its files.
AdminCard {
    id: card
    objectName: "trip-home"
    property var trip: null
    property Item context: card
    readonly property var view: trip ? TripScreens.homeCard(trip) : ({})

    ConfirmAction { id: confirm }

    function _finish(keep) {
        const id = trip.id
        const ctx = context
        if (keep) {
            TripActions.finish(ctx, id, true)
            return
        }
        confirm.ask("Clear trip",
                    "The box deletes this trip's files and what it kept for the people on it. Everything you watched is already at home. The box stays paired.",
                    "Clear " + trip.name + "?", true,
                    function(yes) {
                        if (yes && card.visible)
                            TripActions.finish(ctx, id, false)
                    })
    }

    Column {
        spacing: 12
        Row {
            width: parent.width
            spacing: 14
            KitIcon { name: "home"; size: 28; color: "#FFFF4F9A" }
            Column {
                width: parent.width - 42
                spacing: 4
                Label { text: card.view.heading || ""; font.pixelSize: 18; font.weight: 800 }
                Label {
                    objectName: "trip-summary"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: card.view.summaryLine || ""
                }
                Label {
                    objectName: "trip-still-sending"
                    visible: (card.view.stillSending || "") !== ""
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: card.view.stillSending || ""
                    color: "#FFB8AFAA"
                    font.pixelSize: 13
                }
                Label {
                    objectName: "trip-kept"
                    visible: (card.view.keptLine || "") !== ""
                    text: card.view.keptLine || ""
                    color: "#FFB8AFAA"
                    font.pixelSize: 13
                }
            }
        }
        Row {
            visible: card.view.actions === true
            spacing: 8
            Button { objectName: "clear-trip"; text: "Clear trip"; flat: true; onClicked: card._finish(false) }
            AccentButton { objectName: "keep-trip"; label: "Keep for next time"; compact: true; action: function() { card._finish(true) } }
        }
    }
}
