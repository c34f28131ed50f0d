import QtQuick
import QtQuick.Controls
import Ombla

// The people the user is connected with: adding someone, the requests and
// circle invitations waiting for an answer, the connections with their
// menus, the sent requests, the invitations and the blocked people. Every
// section is drawn from the social entries; the page edits no list itself.
Item {
    id: screen
    objectName: "PeopleScreen"
    property var route: ({})
    property var router: null
    property Item snackHost: snack
    readonly property Flickable pageFlickable: scroll

    EntryWatch { id: connectionsWatch; entry: "connectionsProvider" }
    EntryWatch { id: requestsWatch; entry: "connectionRequestsProvider" }
    EntryWatch { id: invitesWatch; entry: "myInvitesProvider" }
    EntryWatch { id: blocksWatch; entry: "blocksProvider" }
    EntryWatch { id: circleInvitesWatch; entry: "circleInvitesProvider" }
    EntryWatch { id: relationshipsWatch; entry: "relationshipsProvider" }

    readonly property var invitesValue: invitesWatch.hasValue ? invitesWatch.value : undefined
    readonly property var requestsValue: requestsWatch.hasValue ? requestsWatch.value : undefined
    readonly property var circleInvitesValue: circleInvitesWatch.hasValue ? circleInvitesWatch.value : []
    readonly property var incoming: requestsWatch.hasValue ? requestsWatch.value.incoming : []
    readonly property var outgoing: requestsWatch.hasValue ? requestsWatch.value.outgoing : []
    readonly property var blockedValue: blocksWatch.hasValue ? blocksWatch.value : []
    readonly property var connectionList: connectionsWatch.hasValue ? connectionsWatch.value : []
    readonly property var sections: PeopleRules.sections(requestsValue, circleInvitesValue,
                                                         invitesValue,
                                                         blockedValue)
    readonly property string connectedState: connectionsWatch.hasValue
                                             ? (connectionList.length > 0 ? "list" : "empty")
                                             : connectionsWatch.error !== "" && !connectionsWatch.loading
                                               ? "error" : "loading"

    PeopleController {
        id: peopleController
        page: screen
        shownKeys: PeopleRules.shownKeys(screen.requestsValue, screen.circleInvitesValue)
    }

    // The connection menu's entries, by value; the confirmations come first.
    function runMenu(value, connection) {
        if (value === "label") {
            relationshipDialog.openFor(connection)
            return
        }
        if (value === "introduce") {
            picker.pick(connection, screen.connectionList, function(picked) {
                if (picked)
                    peopleController.menuAction("introduce", connection, picked)
            })
            return
        }
        var question = PeopleRules.confirmation(value, connection.user.name)
        if (question === undefined) {
            peopleController.menuAction(value, connection)
            return
        }
        confirm.ask(question.confirm, question.message, question.title, question.destructive,
                    function(yes) {
                        if (yes)
                            peopleController.menuAction(value, connection)
                    })
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 96 + 60
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            readonly property real gutter: Theme.pageGutter(screen.width)
            width: Math.min(820, screen.width - 2 * gutter)
            x: (screen.width - width) / 2
            y: 96
            spacing: 14

            Text {
                text: "Your people"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 38
                font.weight: Font.ExtraBold
            }
            Text {
                width: parent.width
                text: "Only people you connect with see you, your lists and when you're online. Being on the same server isn't enough."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 15
            }
            Item { width: 1; height: 6 }

            PeopleAddCard {
                objectName: "people-add"
                width: parent.width
                controller: peopleController
            }

            Column {
                objectName: "people-waiting"
                visible: screen.sections.waiting
                width: parent.width
                PeopleSectionTitle { width: parent.width; title: "Waiting for you" }
                PeopleCard {
                    width: parent.width
                    Repeater {
                        model: screen.sections.waiting ? screen.incoming : []
                        IncomingTile {
                            required property var modelData
                            width: parent.width
                            request: modelData
                            controller: peopleController
                        }
                    }
                    Repeater {
                        model: screen.sections.waiting ? screen.circleInvitesValue : []
                        CircleInviteTile {
                            required property var modelData
                            width: parent.width
                            circle: modelData
                            controller: peopleController
                        }
                    }
                }
            }

            Column {
                objectName: "people-connected"
                width: parent.width
                PeopleSectionTitle { width: parent.width; title: "Connected" }
                PeopleCard {
                    width: parent.width
                    visible: screen.connectedState !== "loading"
                    Text {
                        objectName: "people-none"
                        visible: screen.connectedState === "empty"
                        width: parent.width
                        topPadding: 12
                        bottomPadding: 12
                        text: "Nobody yet. Add someone by their username, or invite someone new."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "#FFB8AFAA"
                        font.pixelSize: 14
                    }
                    Row {
                        objectName: "people-failed"
                        visible: screen.connectedState === "error"
                        spacing: 12
                        topPadding: 6
                        bottomPadding: 6
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Couldn't load your people."
                            textFormat: Text.PlainText
                            color: "#FFB8AFAA"
                            font.pixelSize: 14
                        }
                        Button {
                            objectName: "people-try-again"
                            flat: true
                            text: "Try again"
                            onClicked: peopleController.retry()
                        }
                    }
                    Repeater {
                        model: screen.connectedState === "list" ? screen.connectionList : []
                        ConnectionTile {
                            required property var modelData
                            required property int index
                            width: parent.width
                            divider: index < screen.connectionList.length - 1
                            connection: modelData
                            connectionCount: screen.connectionList.length
                            relationships: relationshipsWatch.hasValue && relationshipsWatch.value
                            menuHandler: screen.runMenu
                        }
                    }
                }
                BusyIndicator {
                    objectName: "people-loading"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: screen.connectedState === "loading"
                    running: visible
                }
            }

            Column {
                objectName: "people-sent"
                visible: screen.sections.sent
                width: parent.width
                PeopleSectionTitle { width: parent.width; title: "Sent" }
                PeopleCard {
                    width: parent.width
                    Repeater {
                        model: screen.sections.sent ? screen.outgoing : []
                        OutgoingTile {
                            required property var modelData
                            width: parent.width
                            request: modelData
                            controller: peopleController
                        }
                    }
                }
            }

            PeopleInvites {
                objectName: "people-invites"
                visible: screen.sections.invites
                width: parent.width
                invites: invitesWatch.hasValue ? invitesWatch.value : undefined
                policy: screen.invitesValue !== undefined ? screen.invitesValue.policy : "off"
                controller: peopleController
                inviteHandler: function() { inviteDialog.start() }
            }

            PeopleBlocked {
                objectName: "people-blocked"
                visible: screen.sections.blocked
                width: parent.width
                blocked: screen.blockedValue
                controller: peopleController
            }
        }
    }

    ConfirmAction { id: confirm }
    IntroducePicker { id: picker }
    RelationshipDialog { id: relationshipDialog; controller: peopleController }
    MemberInviteDialog { id: inviteDialog; controller: peopleController }
    SnackHost { id: snack }
}
