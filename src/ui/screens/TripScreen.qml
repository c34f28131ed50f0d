import QtQuick
import QtQuick.Controls
import Ombla

// One trip: its header and menu, the invitation or the back-home card,
// the picks, and beside them (below them on a narrow window) the box's
// space, the packing and the people.
Item {
    id: screen
    objectName: "TripScreen"
    property var route: ({})
    property var router: null
    property Item snackHost: snack
    readonly property real tripId: route && route.args && route.args.id !== undefined ? route.args.id : 0
    readonly property bool wide: width >= 1100

    EntryWatch { id: trip; entry: "tripProvider"; arg: screen.tripId }
    EntryWatch { id: auth; entry: "authProvider" }
    EntryWatch { id: permissions; entry: "permissionsProvider" }
    readonly property var t: trip.hasValue ? trip.value : null
    readonly property real userId: auth.hasValue && auth.value.user !== undefined ? auth.value.user.id : 0
    readonly property var rights: t ? TripScreens.rights(t, permissions.hasValue && permissions.value.admin) : ({})

    Component { id: pickPeople; TripPickPeopleDialog {} }

    function _invite() {
        const tripNow = t
        const dialog = pickPeople.createObject(screen, { exclude: TripScreens.memberIds(tripNow), title: "Invite to " + tripNow.name })
        dialog.answered.connect(function(ids) {
            if (ids === undefined || ids.length === 0 || !screen.visible)
                return
            TripActions.invite(screen, tripNow.id, ids)
        })
        dialog.open()
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: trip.loading && !trip.hasValue
        running: visible
    }
    EmptyState {
        objectName: "trip-error"
        anchors.centerIn: parent
        visible: trip.error !== "" && !trip.hasValue
        icon: "luggage"
        title: "Couldn't open this trip"
        message: visible ? AdminKit.errorText(trip) : ""
        action: Component {
            SecondaryButton { label: "All trips"; action: function() { if (screen.router) screen.router.go("/trips") } }
        }
    }
    Flickable {
        anchors.fill: parent
        visible: screen.t !== null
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
            Item {
                width: parent.width
                height: 48
                Row {
                    anchors.left: parent.left
                    anchors.right: menuButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    KitIconButton {
                        objectName: "trip-back"
                        icon: "arrow_back"
                        tooltip: "All trips"
                        anchors.verticalCenter: parent.verticalCenter
                        action: function() { if (screen.router) screen.router.go("/trips") }
                    }
                    Label {
                        objectName: "trip-name"
                        width: Math.min(implicitWidth, parent.width - 60 - stateChip.width)
                        text: screen.t ? screen.t.name : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 34
                        font.weight: 900
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    TripChip {
                        id: stateChip
                        label: screen.t ? TripViews.stateLabel(screen.t.state) : ""
                        colour: screen.t ? TripViews.stateColour(screen.t.state, Theme.accent) : "white"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                TripMenu {
                    id: menuButton
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    trip: screen.t
                    rights: screen.rights
                    userId: screen.userId
                    context: screen
                    router: screen.router
                }
            }
            Label {
                objectName: "trip-dates-line"
                text: screen.t ? TripViews.tripDates(screen.t) + " · organized by " + TripScreens.shownName(screen.t.organizer) : ""
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
            }
            AdminCard {
                visible: screen.rights.respond === true
                width: column.width
                TripInviteBar { trip: screen.t; context: screen }
            }
            TripHomeCard {
                visible: screen.t !== null && (screen.t.state === "home" || screen.t.state === "done")
                width: column.width
                trip: screen.t
                context: screen
            }
            Item {
                objectName: "trip-body"
                width: column.width
                // Wide: the picks at the left, the side column at the right;
                // narrow: the side column first, the picks below it.
                height: screen.wide ? Math.max(picksColumn.height, side.height)
                                    : side.height + 24 + picksColumn.height
                TripPicks {
                    id: picksColumn
                    objectName: "trip-picks"
                    x: 0
                    y: screen.wide ? 0 : side.height + 24
                    width: screen.wide ? column.width - 360 - 24 : column.width
                    trip: screen.t
                    rights: screen.rights
                    userId: screen.userId
                    context: screen
                }
                Column {
                    id: side
                    objectName: "trip-side"
                    x: screen.wide ? column.width - 360 : 0
                    y: 0
                    width: screen.wide ? 360 : column.width
                    spacing: 16
                    AdminCard {
                        width: side.width
                        title: "Space on the box"
                        StorageMeter { trip: screen.t }
                    }
                    AdminCard {
                        width: side.width
                        title: "Packing"
                        PackProgress { trip: screen.t }
                    }
                    AdminCard {
                        width: side.width
                        title: "Who is going"
                        trailing: Component {
                            Button {
                                objectName: "invite-to-trip"
                                visible: screen.rights.invite === true
                                text: "Invite"
                                flat: true
                                onClicked: screen._invite()
                            }
                        }
                        TripPeople { trip: screen.t; context: screen }
                    }
                }
            }
        }
    }
    AdminSnackHost { id: snackSource; onMessage: function(text) { snack.show(text) } }
    SnackHost { id: snack }
}
