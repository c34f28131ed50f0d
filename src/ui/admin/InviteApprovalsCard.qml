import QtQuick
import QtQuick.Controls
import Ombla

// Members' invites that wait for an admin: "Deny" at once, "Approve" after
// asking whether the admin connects too. Nothing while none waits.
Item {
    id: root
    readonly property var waiting: invites.hasValue ? AdminPeople.invitesToApprove(invites.value) : []
    visible: waiting.length > 0
    implicitHeight: visible ? card.implicitHeight : 0

    EntryWatch { id: invites; entry: "adminInvitesProvider" }

    function _approve(invite) {
        var id = invite.id
        var d = approveDialog.createObject(root, { invite: invite })
        d.ask(function(connectMe) {
            if (connectMe === undefined || !root.visible)
                return
            AdminPeopleActions.approveInvite(root, id, connectMe)
        })
    }

    AdminCard {
        id: card
        objectName: "invite-approvals"
        width: root.width
        title: "Invites to approve"
        Column {
            spacing: 12
            Repeater {
                model: root.waiting
                delegate: Item {
                    id: row
                    required property var modelData
                    readonly property string creator: AdminPeople.creatorName(modelData)
                    objectName: "approve-row-" + modelData.id
                    width: parent.width
                    height: Math.max(avatar.height, lines.implicitHeight, buttons.implicitHeight)
                    UserAvatar {
                        id: avatar
                        objectName: "approve-avatar"
                        anchors.verticalCenter: parent.verticalCenter
                        size: 34
                        name: row.creator !== "" ? row.creator : "?"
                        avatar: row.modelData.createdBy !== undefined && row.modelData.createdBy.avatar !== undefined
                                ? row.modelData.createdBy.avatar : ""
                    }
                    Column {
                        id: lines
                        anchors.left: avatar.right
                        anchors.leftMargin: 12
                        anchors.right: buttons.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            objectName: "approve-line"
                            width: parent.width
                            text: AdminPeople.approvalLine(row.modelData)
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: "white"
                            font.pixelSize: 14
                            font.weight: 600
                        }
                        Text {
                            width: parent.width
                            text: "They'll be connected with whoever invited them."
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: "#FFB8AFAA"
                            font.pixelSize: 12
                        }
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        AdminTextButton {
                            objectName: "deny-invite-" + row.modelData.id
                            label: "Deny"
                            anchors.verticalCenter: parent.verticalCenter
                            onClicked: AdminPeopleActions.denyInvite(root, row.modelData.id)
                        }
                        PrimaryButton {
                            objectName: "approve-invite-" + row.modelData.id
                            compact: true
                            label: "Approve"
                            action: function() { root._approve(row.modelData) }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: approveDialog
        AdminDialog {
            id: d
            property var invite: null
            objectName: "approve-invite-dialog"
            heading: "Approve this invite?"
            destroyOnClose: true
            bodyWidth: 400
            Column {
                width: parent.width
                spacing: 12
                Text {
                    objectName: "approve-invite-question"
                    width: parent.width
                    text: d.invite ? AdminPeople.approvalQuestion(d.invite) : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#FFB8AFAA"
                    font.pixelSize: 14
                }
                CheckBox {
                    id: connectMe
                    objectName: "approve-connect-me"
                    text: "Connect me with them too"
                }
            }
            actions: [
                Button {
                    objectName: "approve-cancel"
                    flat: true
                    text: "Cancel"
                    onClicked: d.close()
                },
                PrimaryButton {
                    objectName: "approve-confirm"
                    compact: true
                    label: "Approve"
                    action: function() { d.finish(connectMe.checked) }
                }
            ]
        }
    }
}
