import QtQuick
import Ombla

// The server's accounts and what waits for an admin: requests to join and
// password resets, members' invites to approve, everyone with their role,
// the open invites, and on social servers who was linked lately. It keeps
// nothing of its own and reads its entries again after every change and
// when the server says a request or an invite came in.
Column {
    id: page
    objectName: "people-page"
    spacing: 16
    // Opens the invite dialog (the admin shell's).
    property var inviteAction: null

    EntryWatch { id: users; entry: "adminUsersProvider" }
    EntryWatch { id: invites; entry: "adminInvitesProvider" }
    EntryWatch { id: social; entry: "socialProvider" }
    ConfirmAction { id: confirm }
    readonly property bool socialOn: social.hasValue && social.value === true
    readonly property var pending: invites.hasValue ? AdminPeople.pendingInvites(invites.value) : []

    LiveEventWatch {
        types: ["account_request", "invite_request"]
        onArrived: function(type) {
            if (type === "account_request") {
                AdminPeopleActions.invalidate("access")
                AdminPeopleActions.invalidate("resets")
                AdminPeopleActions.invalidate("users")
            } else {
                AdminPeopleActions.invalidate("invites")
            }
        }
    }

    function showPersonSheet(user) {
        personSheet.createObject(page, { userId: user.user.id, linkAction: page.showLinkPeople, host: page })
            .open()
    }
    function showLinkPeople(first) {
        var d = linkDialog.createObject(page, { first: first })
        d.linked.connect(function(text) { AdminPeopleActions.say(page, text) })
        d.ask(function() {})
    }
    function _revoke(invite) {
        var id = invite.id
        confirm.ask("Revoke", "The code " + invite.code + " will stop working.", "Revoke this invite?",
                    true, function(yes) {
            if (yes && page.visible)
                AdminPeopleActions.revokeInvite(page, id)
        })
    }

    AdminPageHeader {
        width: page.width
        title: "People"
        subtitle: "Who can watch, and what they can do."
        // The header lays its actions out from the right: the primary one last.
        PrimaryButton {
            objectName: "invite-someone"
            compact: true
            icon: "person_add"
            label: "Invite someone"
            action: function() {
                if (typeof page.inviteAction === "function")
                    page.inviteAction(null)
            }
        }
        SecondaryButton {
            objectName: "link-people"
            visible: page.socialOn
            compact: true
            icon: "link"
            label: "Link two people"
            action: function() { page.showLinkPeople(undefined) }
        }
    }

    AccountRequestsCard { width: page.width }
    InviteApprovalsCard { width: page.width }

    AdminAsync {
        width: page.width
        watch: users
        content: Component {
            AdminCard {
                objectName: "people-list"
                Column {
                    spacing: 2
                    Repeater {
                        model: users.value
                        delegate: AdminPersonRow {
                            required property var modelData
                            width: parent.width
                            user: modelData
                            onTapped: page.showPersonSheet(modelData)
                        }
                    }
                }
            }
        }
    }

    AdminCard {
        objectName: "pending-invites"
        visible: page.pending.length > 0
        width: page.width
        title: "Pending invites"
        Column {
            spacing: 10
            Repeater {
                model: page.pending
                delegate: Item {
                    id: inviteRow
                    required property var modelData
                    objectName: "invite-" + modelData.id
                    width: parent.width
                    height: Math.max(lines.implicitHeight, revoke.implicitHeight)
                    Column {
                        id: lines
                        anchors.left: parent.left
                        anchors.right: revoke.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            objectName: "invite-code-line"
                            width: parent.width
                            text: AdminPeople.inviteCodeLine(inviteRow.modelData)
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: "white"
                            font.pixelSize: 14
                            font.weight: 700
                        }
                        Text {
                            objectName: "invite-terms-line"
                            width: parent.width
                            text: AdminPeople.inviteTermsLine(inviteRow.modelData)
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: "#FFB8AFAA"
                            font.pixelSize: 12
                        }
                    }
                    AdminTextButton {
                        id: revoke
                        objectName: "revoke-invite-" + inviteRow.modelData.id
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        label: "Revoke"
                        onClicked: page._revoke(inviteRow.modelData)
                    }
                }
            }
        }
    }

    Loader {
        width: page.width
        active: page.socialOn
        visible: active
        sourceComponent: AuditCard { width: page.width }
    }

    Component {
        id: personSheet
        PersonSheet {}
    }
    Component {
        id: linkDialog
        LinkPeopleDialog {}
    }
}
