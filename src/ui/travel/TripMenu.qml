import QtQuick
import QtQuick.Controls
import Ombla

// The trip page's "More" menu: settings, leaving and deleting, each only
// when the rights allow it. Leaving and deleting ask first, then go back
// to the trips whatever became of the request.
KitIconButton {
    id: button
    objectName: "trip-menu"
    property var trip: null
    property var rights: ({})
    property real userId: 0
    property Item context: button
    property var router: null
    icon: "more_vert"
    tooltip: "More"
    action: function() { menu.open() }

    ConfirmAction { id: confirm }
    Component { id: settingsDialog; TripSettingsDialog {} }

    function _away(ask, title, message, label, run) {
        const ctx = context
        const router = button.router
        confirm.ask(label, message, title, true, function(yes) {
            if (!yes || !button.visible)
                return
            run(ctx).then(function() {
                if (router && ctx && ctx.visible)
                    router.go("/trips")
            })
        })
    }

    Menu {
        id: menu
        objectName: "trip-menu-list"
        y: button.height
        MenuItem {
            objectName: "trip-menu-settings"
            visible: button.rights.settings === true
            height: visible ? implicitHeight : 0
            text: "Trip settings"
            onTriggered: settingsDialog.createObject(button.context, { trip: button.trip, context: button.context }).open()
        }
        MenuItem {
            objectName: "trip-menu-leave"
            visible: button.rights.leave === true
            height: visible ? implicitHeight : 0
            text: "Leave the trip"
            onTriggered: button._away(true, "Leave " + button.trip.name + "?", "Your picks come off the box too.", "Leave",
                                      function(ctx) { return TripActions.leave(ctx, button.trip.id, button.userId) })
        }
        MenuItem {
            objectName: "trip-menu-delete"
            visible: button.rights.deleteTrip === true
            height: visible ? implicitHeight : 0
            text: "Delete trip"
            palette.windowText: "#FFFF5A5F"
            onTriggered: button._away(true, "Delete " + button.trip.name + "?",
                                      "Everyone loses the trip and its picks. Files already on the box stay until the space is needed.",
                                      "Delete trip", function(ctx) { return TripActions.deleteTrip(ctx, button.trip.id) })
        }
    }
}
