import QtQuick
import QtQuick.Controls
import Ombla

// The user's pending invitations for people not on the server yet.
Column {
    id: root
    property var invites: []
    property string policy: "open"
    property PeopleController controller: null
    // Opens the invite dialog.
    property var inviteHandler: null
    readonly property var pending: PeopleRules.pendingInvites(invites)

    width: parent ? parent.width : 600
    PeopleSectionTitle {
        width: parent.width
        title: "Invite someone new"
        trailing: Component {
            Button {
                objectName: "people-invite"
                flat: true
                text: "New invite"
                onClicked: if (typeof root.inviteHandler === "function") root.inviteHandler()
                contentItem: Row {
                    spacing: 6
                    KitIcon { name: "person_add"; size: 18; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: "New invite"; textFormat: Text.PlainText; color: "white"; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
    }
    PeopleCard {
        width: parent.width
        Text {
            objectName: "people-invites-empty"
            visible: root.pending.length === 0
            width: parent.width
            topPadding: 12
            bottomPadding: 12
            text: PeopleRules.invitesEmptyLine(root.policy)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        Repeater {
            model: root.pending
            PersonRow {
                id: inviteRow
                required property var modelData
                required property int index
                objectName: "my-invite-" + modelData.id
                width: parent.width
                divider: index < root.pending.length - 1
                name: PeopleRules.inviteRowName(modelData)
                subtitle: PeopleRules.inviteSubtitle(modelData)
                trailing: Component {
                    Row {
                        spacing: 4
                        KitIconButton {
                            objectName: "my-invite-copy-" + inviteRow.modelData.id
                            visible: !inviteRow.modelData.awaitingApproval
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "content_copy"
                            tooltip: "Copy the link"
                            action: function() {
                                root.controller.copy(PeopleRules.inviteLink(inviteRow.modelData), "Link copied")
                            }
                        }
                        Button {
                            objectName: "my-invite-cancel-" + inviteRow.modelData.id
                            flat: true
                            text: "Cancel"
                            onClicked: root.controller.deleteInvite(inviteRow.modelData.id)
                        }
                    }
                }
            }
        }
    }
}
