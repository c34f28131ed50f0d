import QtQuick
import QtQuick.Controls
import Ombla

// Every trip the user can see, one card each, and "Plan a trip" for admins.
Item {
    id: screen
    objectName: "TripsScreen"
    property var route: ({})
    property var router: null
    property Item snackHost: snack

    EntryWatch { id: trips; entry: "tripsProvider" }
    EntryWatch { id: permissions; entry: "permissionsProvider" }
    readonly property bool admin: permissions.hasValue && permissions.value.admin

    Component { id: planDialog; PlanTripDialog {} }

    BusyIndicator {
        anchors.centerIn: parent
        visible: trips.loading && !trips.hasValue
        running: visible
    }
    EmptyState {
        objectName: "trips-error"
        anchors.centerIn: parent
        visible: trips.error !== "" && !trips.loading
        icon: "cloud_off"
        title: "Couldn't load your trips"
        message: visible ? AdminKit.errorText(trips) : ""
        action: Component {
            PrimaryButton { label: "Try again"; icon: "refresh"; action: function() { trips.invalidate() } }
        }
    }
    Flickable {
        anchors.fill: parent
        visible: trips.hasValue && trips.error === ""
        contentHeight: column.y + column.height + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}
        Column {
            id: column
            readonly property real gutter: Theme.pageGutter(screen.width)
            x: gutter
            y: ShellRules.pageTop
            width: screen.width - 2 * gutter
            spacing: 18
            Row {
                spacing: 18
                Label {
                    objectName: "trips-title"
                    text: "Trips"
                    color: "#FFF4EEEB"
                    font.pixelSize: 38
                    font.weight: 900
                }
                AccentButton {
                    objectName: "plan-trip"
                    visible: screen.admin
                    compact: true
                    icon: "add"
                    label: "Plan a trip"
                    anchors.verticalCenter: parent.verticalCenter
                    action: function() { planDialog.createObject(screen, { router: screen.router }).open() }
                }
            }
            Label {
                width: parent.width
                wrapMode: Text.Wrap
                text: "Pack movies and shows onto a Travel Box at home, then watch together anywhere, even with no internet."
                color: "#FFB8AFAA"
            }
            EmptyState {
                objectName: "no-trips"
                visible: trips.hasValue && trips.value.length === 0
                width: parent.width
                icon: "luggage"
                title: "No trips yet"
                message: screen.admin ? "Plan one for your next getaway. Pair a Travel Box first in Admin, Travel Box."
                                      : "When someone plans a trip with you, it shows up here."
            }
            Flow {
                objectName: "trip-cards"
                width: parent.width
                spacing: 18
                Repeater {
                    model: trips.hasValue ? trips.value : []
                    delegate: TripCard {
                        required property var modelData
                        trip: modelData
                        router: screen.router
                        context: screen
                    }
                }
            }
        }
    }
    AdminSnackHost { id: snackSource; onMessage: function(text) { snack.show(text) } }
    SnackHost { id: snack }
}
