import QtQuick
import QtQuick.Controls
import Ombla

// Adds the film, or the show's episode, next six episodes or season, to one
// of the user's open trips; nothing while there is no open trip.
Item {
    id: button
    objectName: "add-to-trip"
    property var detail: null
    property var episode: null
    property real size: 38
    // What addPick opens when a pick does not fit.
    property var tripDialogs: dialogs

    EntryWatch { id: open; entry: "openTripsProvider" }
    readonly property var trips: open.hasValue ? open.value : []
    readonly property var choices: detail ? TripScreens.choices(detail, episode) : []
    readonly property bool shown: trips.length > 0 && detail !== null

    visible: shown
    width: shown ? size : 0
    height: shown ? size : 0

    TripDialogsHost { id: dialogs }

    function _choose(tripIndex, choiceIndex) {
        const trip = trips[tripIndex]
        const choice = choices[choiceIndex]
        const host = CardRules.lookUp(button, "snackHost")
        TripActions.addPick(button, trip.id, choice.body).then(function(ok) {
            if (ok && button.visible && host)
                host.show("Added to " + trip.name)
        })
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "#33000000"
        border.width: 1.5
        border.color: Qt.rgba(1, 1, 1, 0.6)
        KitIcon { anchors.centerIn: parent; name: "luggage"; size: 19; color: "white" }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: menu.open()
        }
        ToolTip.visible: mouse.containsMouse && !menu.visible
        ToolTip.text: "Add to trip"
    }
    Menu {
        id: menu
        objectName: "add-to-trip-menu"
        y: button.height
    }
    // One entry per open trip and choice, in that order.
    Instantiator {
        model: button.shown ? button.trips.length * button.choices.length : 0
        delegate: MenuItem {
            required property int index
            readonly property int tripIndex: Math.floor(index / button.choices.length)
            readonly property int choiceIndex: index % button.choices.length
            objectName: "add-to-trip-" + index
            height: 48
            text: button.trips[tripIndex] && button.choices[choiceIndex]
                  ? TripScreens.entryText(button.trips[tripIndex].name, button.choices[choiceIndex].label) : ""
            onTriggered: button._choose(tripIndex, choiceIndex)
        }
        onObjectAdded: function(index, object) { menu.insertItem(index, object) }
        onObjectRemoved: function(index, object) { menu.removeItem(object) }
    }
    // addPick's failures show in the page's snack bar.
    AdminSnackHost {
        onMessage: function(text) {
            const host = CardRules.lookUp(button, "snackHost")
            if (host)
                host.show(text)
        }
    }
}
