import QtQuick
import QtQuick.Controls
import Ombla

// "<organizer> invited you" with "Can't go" and "I'm in"; either answer
// refetches the trips, whatever became of it.
Item {
    id: bar
    property var trip: null
    // Where a failure's snack bar shows.
    property Item context: bar
    implicitHeight: 40

    Label {
        anchors.left: parent.left
        anchors.right: buttons.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: bar.trip ? TripScreens.shownName(bar.trip.organizer) + " invited you" : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.weight: 600
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Button {
            objectName: "decline-trip-" + (bar.trip ? bar.trip.id : 0)
            text: "Can't go"
            flat: true
            onClicked: TripActions.respond(bar.context, bar.trip.id, false)
        }
        AccentButton {
            objectName: "accept-trip-" + (bar.trip ? bar.trip.id : 0)
            label: "I'm in"
            compact: true
            action: function() { TripActions.respond(bar.context, bar.trip.id, true) }
        }
    }
}
