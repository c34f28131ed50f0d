import QtQuick
import QtQuick.Controls
import Ombla

// Makes an invitation for someone not on the server yet, then shows its
// code and link (or that an admin approves it first).
Popup {
    id: dialog
    property PeopleController controller: null
    property bool busy: false
    property var invite: null
    property string error: ""

    function start() {
        nameField.text = ""
        share.checked = false
        busy = false
        invite = null
        error = ""
        open()
    }
    function create() {
        if (busy)
            return
        busy = true
        controller.makeInvite(nameField.text, share.checked).then(function(result) {
            if (!dialog.opened)
                return
            dialog.busy = false
            dialog.error = result.error !== undefined ? result.error : ""
            if (result.invite !== undefined)
                dialog.invite = result.invite
        })
    }

    objectName: "member-invite-dialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    contentWidth: 420
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }

    Component {
        id: shareCard
        InviteShareCard {
            readonly property var face: ShareCards.inviteShare(PeopleRules.inviteLink(dialog.invite),
                                                               dialog.invite.code, share.checked)
            link: face.link
            code: face.code
            inviter: face.inviter
            server: face.server
        }
    }

    contentItem: Column {
        spacing: 14
        Text {
            objectName: "member-invite-title"
            text: dialog.invite ? "Invite made" : "Invite someone new"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            font.weight: 800
        }
        // Before the invitation is made.
        Column {
            visible: !dialog.invite
            width: parent.width
            spacing: 12
            Text {
                width: parent.width
                text: "You'll be connected when they join. Nobody else on the server sees them unless they connect too."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            TextField {
                id: nameField
                objectName: "member-invite-name"
                width: parent.width
                placeholderText: "Their name (optional)"
                color: "white"
            }
            CheckBox {
                id: share
                objectName: "member-invite-share"
                width: parent.width
                contentItem: Column {
                    leftPadding: share.indicator.width + 8
                    Text {
                        text: "Show my first name on the link"
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                    }
                    Text {
                        width: share.width - share.indicator.width - 8
                        text: "Its preview in chats says who it is from and the server's name. Off: just \"You're invited\"."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "#FFB8AFAA"
                        font.pixelSize: 12
                    }
                }
            }
            Text {
                objectName: "member-invite-error"
                visible: dialog.error !== ""
                width: parent.width
                text: dialog.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFFF6B6B"
                font.pixelSize: 14
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button {
                    objectName: "member-invite-cancel"
                    flat: true
                    text: "Cancel"
                    onClicked: dialog.close()
                }
                PrimaryButton {
                    objectName: "member-invite-create"
                    compact: true
                    label: "Make invite"
                    action: dialog.busy ? null : function() { dialog.create() }
                }
            }
        }
        // After: waiting for an admin, or ready to share.
        Column {
            visible: dialog.invite !== null
            width: parent.width
            spacing: 12
            readonly property bool awaiting: dialog.invite !== null && dialog.invite.awaitingApproval
            Text {
                objectName: "member-invite-awaiting"
                visible: parent.awaiting
                width: parent.width
                text: "An admin approves it first. You'll see it here once it's ready to share."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            Text {
                visible: !parent.awaiting
                text: "Send them this link or code:"
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            TextEdit {
                objectName: "member-invite-code"
                visible: !parent.awaiting
                readOnly: true
                selectByMouse: true
                text: dialog.invite ? dialog.invite.code : ""
                textFormat: TextEdit.PlainText
                color: "white"
                font.pixelSize: 26
                font.weight: Font.Bold
                font.letterSpacing: 2
            }
            TextEdit {
                objectName: "member-invite-url"
                visible: !parent.awaiting && text !== ""
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                text: dialog.invite && dialog.invite.url !== undefined ? dialog.invite.url : ""
                textFormat: TextEdit.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 13
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button {
                    objectName: "member-invite-card"
                    visible: !parent.parent.awaiting
                    flat: true
                    text: "Share card"
                    onClicked: ShareCards.show(dialog.parent, shareCard, "ombla-invite.png", "Share your invite")
                }
                Button {
                    objectName: "member-invite-copy"
                    visible: !parent.parent.awaiting
                    flat: true
                    text: "Copy link"
                    onClicked: dialog.controller.copy(PeopleRules.inviteLink(dialog.invite))
                }
                PrimaryButton {
                    objectName: "member-invite-done"
                    compact: true
                    label: "Done"
                    action: function() { dialog.close() }
                }
            }
        }
    }
}
